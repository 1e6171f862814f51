/*
 * Compares the gauge rule pixel by pixel with written-out pictures. Each computed colour is turned
 * into a character, so that a level, plain or enlarged, can be checked against rows of text.
 * Separate cases pin the placement in a square of a given side and the coordinates outside the
 * picture.
 */
#include "monitor/GaugeRule.h"
#include "support/GaugePictures.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvo {
namespace {

// The character the written-out pictures use for a colour of the rule.
char letter(GaugeColour colour)
{
    switch (colour) {
    case GaugeColour::Black:
        return '#';
    case GaugeColour::Unlit:
        return '-';
    case GaugeColour::Red:
        return 'R';
    case GaugeColour::Yellow:
        return 'Y';
    case GaugeColour::Green:
        return 'G';
    // Shares the blank returned below, so a space in the pictures means transparent.
    case GaugeColour::Transparent:
        break;
    }
    return ' ';
}

TEST(GaugeRule, EveryLevelIsThePictureWrittenOut)
{
    for (int level = 0; level <= 10; ++level) {
        std::vector<std::string> rows;
        for (int y = 0; y < gaugeSize; ++y) {
            std::string row;
            for (int x = 0; x < gaugeSize; ++x)
                row += letter(gaugePixel(level, x, y));
            rows.push_back(row);
        }
        EXPECT_EQ(rows, test::gaugePicture(level)) << "level " << level;
    }
}

TEST(GaugeRule, NothingOutsideThePicture)
{
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {16, 5}, {5, 16}})
        EXPECT_EQ(gaugePixel(10, x, y), GaugeColour::Transparent) << x << "," << y;
}

TEST(GaugeRule, PlacedByTheLargestWholeFactorCentred)
{
    struct Case {
        int side, factor, offset;
    };
    // A side of 44 holds the 16-pixel gauge twice: 44 - 32 leaves 12, so the offset is 6. An odd
    // remainder rounds down, as 31 gives 15 / 2 = 7, and below 16 the factor is 0.
    for (const Case& c :
         {Case{8, 0, 4}, Case{15, 0, 7}, Case{16, 1, 0}, Case{22, 1, 3}, Case{24, 1, 4},
          Case{31, 1, 7}, Case{32, 2, 0}, Case{44, 2, 6}, Case{48, 3, 0}, Case{64, 4, 0}}) {
        const GaugePlacement placement = gaugePlacement(c.side);
        EXPECT_EQ(placement.factor, c.factor) << c.side;
        EXPECT_EQ(placement.offset, c.offset) << c.side;
    }
}

TEST(GaugeRule, APlacedPictureIsTheWrittenOneEnlarged)
{
    // 44 = gauge doubled with 6 transparent pixels around.
    const std::vector<std::string>& picture = test::gaugePicture(3);
    for (int y = 0; y < 44; ++y) {
        for (int x = 0; x < 44; ++x) {
            const bool inside = x >= 6 && x < 38 && y >= 6 && y < 38;
            // Two pixels share one character each way: x of 6 and 7 give column 0, 37 gives column
            // 15.
            const char expected = inside ? picture[(y - 6) / 2][(x - 6) / 2] : ' ';
            ASSERT_EQ(letter(gaugePixel(3, 44, x, y)), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(gaugePixel(3, 8, 4, 4), GaugeColour::Transparent) << "too small to place";
}

} // namespace
} // namespace kelvo
