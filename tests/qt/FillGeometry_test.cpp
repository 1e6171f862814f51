/*
 * Fixes the integer arithmetic behind a filled bar: the area inside its border, the width filled
 * for a value from 0 to 100, and the rows and green shade of each horizontal band. The functions
 * work on plain numbers, so no widget is created.
 */
#include "widgets/controls/FillGeometry.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(FillGeometry, InnerRectLiesInsideTheTwoPixelBevel)
{
    const FillGeometry g = fillGeometry(305, 21, 0);
    EXPECT_EQ(g.inner.x, 2);
    EXPECT_EQ(g.inner.y, 2);
    EXPECT_EQ(g.inner.width, 301);
    EXPECT_EQ(g.inner.height, 17);
}

TEST(FillGeometry, FilledWidthIsProportionalRoundedDown)
{
    struct Case {
        int value;
        int filled;
    };
    // The inner width is 301, so the fill is 301 * value / 100 rounded down: 50 gives 150.5 and so
    // 150, 99 gives 297.99 and so 297. Only 100 fills it fully.
    for (const Case c : {Case{0, 0}, Case{1, 3}, Case{50, 150}, Case{99, 297}, Case{100, 301}})
        EXPECT_EQ(fillGeometry(305, 21, c.value).filledWidth, c.filled) << c.value;
}

TEST(FillGeometry, BandsCoverTheFillHeightInOrderWithoutGaps)
{
    for (const int height : {17, 64, 100}) {
        int next = 0;
        for (int band = 0; band < fillBands; ++band) {
            const BandRows rows = fillBandRows(band, height);
            EXPECT_EQ(rows.top, next) << height << " " << band;
            EXPECT_GE(rows.bottom, rows.top);
            next = rows.bottom;
        }
        EXPECT_EQ(next, height);
    }
}

TEST(FillGeometry, ShortFillLeavesSomeBandsEmpty)
{
    int empty = 0;
    for (int band = 0; band < fillBands; ++band) {
        const BandRows rows = fillBandRows(band, 17);
        EXPECT_LE(rows.bottom - rows.top, 1);
        empty += rows.bottom == rows.top ? 1 : 0;
    }
    // With at most one row to a band, 17 rows fill exactly 17 bands.
    EXPECT_EQ(empty, fillBands - 17);
}

TEST(FillGeometry, GreenRunsFromLimeToBlack)
{
    // The values follow 255 * (63 - band) / 63 rounded down: band 1 gives 250.95 and so 250, band
    // 62 gives 4.05 and so 4.
    EXPECT_EQ(fillBandGreen(0), 255);
    EXPECT_EQ(fillBandGreen(1), 250);
    EXPECT_EQ(fillBandGreen(32), 125);
    EXPECT_EQ(fillBandGreen(62), 4);
    EXPECT_EQ(fillBandGreen(63), 0);
}

} // namespace
} // namespace kelvo
