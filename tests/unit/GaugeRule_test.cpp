#include "monitor/GaugeRule.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvo {
namespace {

// One letter per pixel: . transparent, # black, R red, Y yellow, G green.
std::string picture(int level)
{
    std::string rows;
    for (int y = 0; y < gaugeSize; ++y) {
        for (int x = 0; x < gaugeSize; ++x)
            rows += ".#RYG"[static_cast<int>(gaugePixel(level, x, y))];
        rows += '\n';
    }
    return rows;
}

std::string row(char fill)
{
    return "#" + std::string(14, fill) + "#\n";
}

TEST(GaugeRule, LevelsLightOneCellRowEachFromTheBottom)
{
    const std::string line(16, '#');
    // Cell rows from the top: 1, 2, 4, 5, 7, 8, 10, 11, 13, 14.
    const char colours[10] = {'G', 'G', 'G', 'G', 'G', 'G', 'Y', 'Y', 'R', 'R'};
    for (int level = 0; level <= 10; ++level) {
        std::string expected = line + "\n";
        for (int cellRow = 0; cellRow < 10; ++cellRow) {
            const bool lit = 10 - cellRow <= level;
            expected += row(lit ? colours[cellRow] : '.');
            if (cellRow % 2 == 1)
                expected += line + "\n";
        }
        EXPECT_EQ(picture(level), expected) << "level " << level;
    }
}

TEST(GaugeRule, SpotChecksFromTheTable)
{
    EXPECT_EQ(gaugePixel(1, 5, 14), GaugeColour::Red);
    EXPECT_EQ(gaugePixel(1, 5, 13), GaugeColour::Transparent);
    EXPECT_EQ(gaugePixel(3, 7, 11), GaugeColour::Yellow);
    EXPECT_EQ(gaugePixel(3, 7, 10), GaugeColour::Transparent);
    EXPECT_EQ(gaugePixel(9, 1, 2), GaugeColour::Green);
    EXPECT_EQ(gaugePixel(9, 1, 1), GaugeColour::Transparent);
    EXPECT_EQ(gaugePixel(0, 0, 7), GaugeColour::Black);
    EXPECT_EQ(gaugePixel(10, 15, 1), GaugeColour::Black);
}

} // namespace
} // namespace kelvo
