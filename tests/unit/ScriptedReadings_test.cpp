#include "platform/readings/ScriptedReadings.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace kelvo {
namespace {

class ScriptedReadingsTest : public testing::Test {
protected:
    void TearDown() override { std::remove(path.c_str()); }

    void write(const std::string& text) { std::ofstream(path) << text; }

    std::string all()
    {
        return readings.freeSysRes() + "|" + readings.freeUsrRes() + "|" + readings.freeGdiRes();
    }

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
    EXPECT_EQ(readings.freeUsrRes(), "34 %");
}

TEST_F(ScriptedReadingsTest, MissingFileGivesZeroForAll)
{
    EXPECT_EQ(all(), "0 %|0 %|0 %");
}

TEST_F(ScriptedReadingsTest, BadContentGivesZeroForThatReading)
{
    write("85 lots 91");
    EXPECT_EQ(all(), "85 %|0 %|91 %");
    write("85 79");
    EXPECT_EQ(all(), "85 %|79 %|0 %");
    write("-5 250 99999999999999999999999");
    EXPECT_EQ(all(), "0 %|100 %|0 %");
}

} // namespace
} // namespace kelvo
