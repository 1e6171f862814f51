/*
 * Checks the resource readings on the running machine, once against an Xvfb server started for the
 * test and once without a display. DISPLAY is changed before the readings object is made and put
 * back when the test ends.
 */
#include "XvfbServer.h"
#include "core/ReadingText.h"
#include "platform/readings/LinuxReadings.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kelvo {
namespace {

/// Points DISPLAY somewhere else for one test. The widget tests run offscreen,
/// so the readings open an X connection of their own to it.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::optional<std::string>& display)
    {
        // The old value is copied, since setenv() may invalidate the pointer from getenv(). If
        // there was none, old_ stays empty and the destructor unsets the variable again.
        if (const char* old = std::getenv("DISPLAY"))
            old_ = old;
        set(display);
    }
    ~DisplayVariable() { set(old_); }
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

private:
    static void set(const std::optional<std::string>& display)
    {
        if (display)
            setenv("DISPLAY", display->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

    std::optional<std::string> old_;
};

TEST(LinuxReadings, ReadsThisMachine)
{
    const XvfbServer server({"-maxclients", "64"});
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    // Declared after the server, so DISPLAY is restored before the server goes away.
    const DisplayVariable display(server.display());
    LinuxReadings readings("");
    // The second round shows that the same object can be read repeatedly.
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(readingValue(readings.freeSysRes()), 0);
        EXPECT_GT(readingValue(readings.freeUsrRes()), 0);
        const int gdi = readingValue(readings.freeGdiRes());
        EXPECT_GT(gdi, 90);
        EXPECT_LT(gdi, 100);
    }
}

TEST(LinuxReadings, NoDisplayGivesZeroForGdi)
{
    const DisplayVariable display(std::nullopt);
    LinuxReadings readings("");
    EXPECT_EQ(readings.freeGdiRes(), "0 %");
    EXPECT_NE(readings.freeSysRes(), "0 %");
}

} // namespace
} // namespace kelvo
