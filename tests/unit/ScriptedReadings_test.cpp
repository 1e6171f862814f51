/*
 * Drives a reader of three percentages kept in a text file, then the function that picks one
 * number out of such a text. The fixture holds one path and one reader built on it; a test puts
 * something at that path, asks the reader and compares the formatted texts. One reader sees
 * several rewrites of the file, so a remembered figure would show.
 */
#include "core/ReadingText.h"
#include "core/ScriptedFigures.h"
#include "system/readings/ScriptedReadings.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvo {
namespace {

class ScriptedReadingsTest : public testing::Test {
protected:
    // The result is ignored because a test may leave nothing at the path.
    void TearDown() override { std::remove(path.c_str()); }

    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next read.
    void write(const std::string& text) { std::ofstream(path) << text; }

    std::string all()
    {
        return readings.freeSysRes() + "|" + readings.freeUsrRes() + "|" + readings.freeGdiRes();
    }

    // Declared before the reader, which is constructed from it; the process id keeps test
    // processes running side by side apart.
    const std::string path = testing::TempDir() + "kelvo-readings-" + std::to_string(getpid());
    ScriptedReadings readings{path};
};

TEST_F(ScriptedReadingsTest, GivesTheThreeNumbersInOrder)
{
    write("85 79 91\n");
    EXPECT_EQ(all(), "85 %|79 %|91 %");
    write("7\n100\n\n0");
    EXPECT_EQ(all(), "7 %|100 %|0 %");
}

TEST_F(ScriptedReadingsTest, EveryReadTakesTheFileAsItIsThen)
{
    write("85 79 91");
    EXPECT_EQ(readings.freeSysRes(), "85 %");
    write("40 30 20");
    EXPECT_EQ(readings.freeSysRes(), "40 %");
    // A file renamed over the old one, as a test driver writes it.
    const std::string next = path + ".next";
    std::ofstream(next) << "12 34 56";
    ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
    // A handle kept on the replaced file would still give 30 %.
    EXPECT_EQ(readings.freeUsrRes(), "34 %");
}

TEST_F(ScriptedReadingsTest, MissingFileGivesZeroForAll)
{
    EXPECT_EQ(all(), "0 %|0 %|0 %");
}

TEST_F(ScriptedReadingsTest, BadContentGivesZeroForThatReading)
{
    // The bad word still takes up the second place, so 91 stays the third.
    write("85 lots 91");
    EXPECT_EQ(all(), "85 %|0 %|91 %");
    write("85 79");
    EXPECT_EQ(all(), "85 %|79 %|0 %");
    write("-5 250 99999999999999999999999");
    EXPECT_EQ(all(), "0 %|100 %|0 %");
}

TEST_F(ScriptedReadingsTest, LiveGivesThisMachinesSystemAndUserFigures)
{
    write("live live live");
    EXPECT_GT(readingValue(readings.freeSysRes()), 0);
    EXPECT_GT(readingValue(readings.freeUsrRes()), 0);
    // The X display's figure needs a connection the test build does not make.
    EXPECT_EQ(readings.freeGdiRes(), "0 %");
    write("live 7 live");
    EXPECT_EQ(readings.freeUsrRes(), "7 %");
}

TEST_F(ScriptedReadingsTest, WhatIsNoRegularFileGivesZeroAtOnce)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        // Nobody writes into it: a plain read would wait for a writer for ever.
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"directory", [&] { std::filesystem::create_directory(path); }},
        {"device", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        make();
        // The read runs in a child so that a hang costs one process and not the test run; _exit
        // skips the exit handlers and buffered output inherited through fork.
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(20); // a read that hangs ends the child by SIGALRM
            ::_exit(all() == "0 %|0 %|0 %" ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // Frees the path for the next case; for the symbolic link this removes the link and not
        // its target.
        std::filesystem::remove(path);
    }
}

TEST(ScriptedFigures, WholeNumbersOfThe32BitRangeClampedElseZero)
{
    // Cut to 32 bits, 4294967396 would become 100, so its 0 shows that overflow is noticed before
    // clamping.
    const std::pair<const char*, int> cases[] = {
        {"85", 85},
        {"  \t\r\n 85\n", 85},
        {"0", 0},
        {"100", 100},
        {"250", 100},
        {"-5", 0},
        {"2147483647", 100},
        {"2147483648", 0},
        {"4294967396", 0}, // 2^32 + 100
        {"-2147483649", 0},
        {"99999999999999999999999", 0},
        {"+5", 0},
        {"5%", 0},
        {"0x10", 0},
        {"", 0},
        {"\xff", 0},
    };
    for (const auto& [text, figure] : cases)
        EXPECT_EQ(scriptedFigure(text, 0), figure) << text;
    // The index counts from 0, across line ends too.
    EXPECT_EQ(scriptedFigure("7 8\n9", 2), 9);
    EXPECT_EQ(scriptedFigure("7 8", 2), 0);
}

} // namespace
} // namespace kelvo
