#include "XvfbServer.h"
#include "core/ReadingText.h"
#include "system/readings/LinuxReadings.h"
#include "system/readings/XServerRunning.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <xcb/xcb.h>

namespace kelvo {
namespace {

TEST(LinuxReadings, ReadsThisMachine)
{
    const XvfbServer server({"-maxclients", "64"});
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> other(
        xcb_connect(server.display().c_str(), nullptr), &xcb_disconnect);
    LinuxReadings readings(server.display(), xServerRunning);
    EXPECT_GT(readingValue(readings.freeSysRes()), 0);
    EXPECT_GT(readingValue(readings.freeUsrRes()), 0);
    // The connection is made in the background, and a read whose answer has
    // not come yet gives 0: the first reads may come before it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string gdi;
    while ((gdi = readings.freeGdiRes()) == "0 %" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The server itself and one other client of 64.
    EXPECT_EQ(gdi, "96 %");
}

TEST(LinuxReadings, NoDisplayGivesZeroForGdi)
{
    LinuxReadings readings("", xServerRunning);
    EXPECT_EQ(readings.freeGdiRes(), "0 %");
    EXPECT_NE(readings.freeSysRes(), "0 %");
}

} // namespace
} // namespace kelvo
