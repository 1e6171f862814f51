/*
 * Fixes the integer arithmetic of a horizontal colour gradient drawn in numbered bands. One
 * function gives the colour of a band between two end colours, the other the columns the band
 * covers at a given width. Both are called with plain numbers, so no widget is needed.
 */
#include "widgets/controls/CaptionGradient.h"

#include <gtest/gtest.h>
#include <tuple>

namespace kelvo {
namespace {

std::tuple<int, int, int> channels(Rgb c)
{
    return {c.red, c.green, c.blue};
}

// The expected channels follow left + (right - left) * band / 199. For a falling channel the
// truncation matters: -25500/199 is -128.1, cut to -128, so 255 becomes 127; rounding down would
// give 126.
TEST(CaptionGradient, ChannelsStepEvenlyTruncatedTowardZero)
{
    constexpr Rgb blue{0, 0, 255};
    constexpr Rgb red{255, 0, 0};
    constexpr Rgb navy{0, 0, 128};
    constexpr Rgb maroon{128, 0, 0};
    struct Case {
        Rgb left;
        Rgb right;
        int band;
        Rgb expected;
    };
    const Case cases[] = {
        {blue, red, 0, blue},
        {blue, red, 1, {1, 0, 254}},     // 255/199 = 1.28: up 1, down 1
        {blue, red, 100, {128, 0, 127}}, // 25500/199 = 128.1
        {blue, red, 198, {253, 0, 2}},   // 50490/199 = 253.7
        {blue, red, 199, red},
        {navy, maroon, 0, navy},
        {navy, maroon, 2, {1, 0, 127}}, // 256/199 = 1.29
        {navy, maroon, 199, maroon},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channels(captionBandColour(c.left, c.right, c.band)), channels(c.expected))
            << c.band;
}

TEST(CaptionGradient, BandsShareTheWidthWithoutGapsOrOverlap)
{
    // 150 columns are fewer than the bands, so some bands there are empty.
    for (const int width : {383, 200, 150}) {
        int next = 0;
        for (int band = 0; band < captionBands; ++band) {
            const BandColumns columns = captionBandColumns(band, width);
            EXPECT_EQ(columns.x0, next) << width << " " << band;
            EXPECT_LE(columns.x1 - columns.x0, width / captionBands + 1);
            EXPECT_GE(columns.x1 - columns.x0, width / captionBands);
            next = columns.x1;
        }
        EXPECT_EQ(next, width);
    }
}

TEST(CaptionGradient, BandColumnsOfTheWindowsBar)
{
    // Band edges are band * 383 / 200 rounded down: 1.9 gives 1, 3.8 gives 3, and 199 * 383 / 200
    // = 381.1 gives 381.
    EXPECT_EQ(captionBandColumns(0, 383).x0, 0);
    EXPECT_EQ(captionBandColumns(0, 383).x1, 1);
    EXPECT_EQ(captionBandColumns(1, 383).x1, 3);
    EXPECT_EQ(captionBandColumns(199, 383).x0, 381);
}

} // namespace
} // namespace kelvo
