/*
 * Checks the parsing of X display names, the recognition of X server command lines and the reading
 * of process ids from lock files. Command lines are passed as arguments separated by NUL bytes,
 * and unusable names and lock texts come back as an empty optional.
 */
#include "core/XDisplayName.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvo {
namespace {

using namespace std::string_literals;

TEST(XDisplayName, HostAndNumber)
{
    struct Case {
        const char* name;
        bool valid;
        bool local;
        int number;
    };
    // The screen after the dot is dropped. "localhost" does not count as local, unlike "unix", and
    // 99999999999 does not fit a 32-bit int.
    const Case cases[] = {
        {":0", true, true, 0},
        {":12.1", true, true, 12},
        {"unix:3", true, true, 3},
        {"localhost:10.0", true, false, 10},
        {"[::1]:2", true, false, 2},
        {"", false, false, 0},
        {"0", false, false, 0},
        {":", false, false, 0},
        {":x", false, false, 0},
        {":-1", false, false, 0},
        {":99999999999", false, false, 0},
    };
    for (const auto& c : cases) {
        const auto display = parseXDisplayName(c.name);
        ASSERT_EQ(display.has_value(), c.valid) << c.name;
        if (display) {
            EXPECT_EQ(display->local(), c.local) << c.name;
            EXPECT_EQ(display->number, c.number) << c.name;
        }
    }
}

TEST(XDisplayName, XServerCommandLines)
{
    // The s suffix keeps the embedded NULs, where a plain literal would end at the first. An octal
    // escape takes three digits at most, so "\0004" is a NUL and the character 4.
    const std::string xwayland = "/usr/bin/Xwayland\0:1\0-rootless\0-listenfd\0004"s;
    EXPECT_TRUE(isXServerCommand(xwayland));
    EXPECT_TRUE(isXServerCommand(xwayland, 1));
    EXPECT_FALSE(isXServerCommand(xwayland, 0));
    EXPECT_TRUE(isXServerCommand("Xorg\0vt2\0-displayfd\0003"s));
    // With -displayfd no display is named, so asking for a given number fails.
    EXPECT_FALSE(isXServerCommand("Xorg\0vt2\0-displayfd\0003"s, 0));
    EXPECT_TRUE(isXServerCommand("Xvfb\0:0\0"s, 0));
    // A client naming the display, a compositor, nothing at all.
    EXPECT_FALSE(isXServerCommand("xterm\0-display\0:0"s, 0));
    EXPECT_FALSE(isXServerCommand("/usr/bin/gnome-shell"s));
    EXPECT_FALSE(isXServerCommand(""));
    // ":10" has to match as a whole argument, not by its beginning ":1".
    EXPECT_FALSE(isXServerCommand("Xvfb\0:10"s, 1));
}

TEST(XDisplayName, LockFiles)
{
    EXPECT_EQ(lockFilePid("      1234\n"), 1234u);   // X servers
    EXPECT_EQ(lockFilePid("     24847\0"s), 24847u); // wlroots' Xwayland
    EXPECT_EQ(lockFilePid(""), std::nullopt);
    EXPECT_EQ(lockFilePid("   12x4\n"), std::nullopt);
    EXPECT_EQ(lockFilePid("\0     24847"s), std::nullopt);
}

} // namespace
} // namespace kelvo
