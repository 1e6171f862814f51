#include "core/ScreenFit.h"

#include <gtest/gtest.h>
#include <ostream>

namespace kelvo {

std::ostream& operator<<(std::ostream& out, const ScreenPoint& point)
{
    return out << point.x << "," << point.y;
}

namespace {

// The window as laid out: 389 x 148 with its top-left corner at 440, 329.
constexpr ScreenRect window{440, 329, 389, 148};

struct Case {
    const char* name;
    ScreenRect window;
    ScreenRect available;
    ScreenPoint expected;
    double scale = 1;
};

class FitOnScreen : public ::testing::TestWithParam<Case> {};

TEST_P(FitOnScreen, KeepsThePlaceOrMovesJustEnough)
{
    const Case& c = GetParam();
    EXPECT_EQ(fitOnScreen(c.window, c.available, c.scale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitOnScreen,
    ::testing::Values(
        Case{"FitsWhereItIs", window, {0, 0, 1024, 768}, {440, 329}},
        Case{"TouchesTheEdgesAndStays", {635, 620, 389, 148}, {0, 0, 1024, 768}, {635, 620}},
        // 640 x 480: only the right side is off, the Alarm button with it.
        Case{"Screen640x480", window, {0, 0, 640, 480}, {251, 329}},
        Case{"Screen1024x768AtScale2", window, {0, 0, 512, 384}, {123, 236}},
        Case{"Screen1280x1024AtScale3", window, {0, 0, 426, 341}, {37, 193}},
        Case{"PanelAtTheBottom", {440, 600, 389, 148}, {0, 0, 1024, 740}, {440, 592}},
        Case{"PanelsAtTopAndLeft", {0, 0, 389, 148}, {48, 32, 976, 736}, {48, 32}},
        Case{"SecondScreenOnTheRight", {2200, 900, 389, 148}, {1024, 0, 1280, 1024}, {1915, 876}},
        Case{"ScreenLeftOfTheFirst", {-1400, -50, 389, 148}, {-1280, 0, 1280, 1024}, {-1280, 0}},
        Case{"ExactlyTheScreen", {5, 5, 389, 148}, {0, 0, 389, 148}, {0, 0}},
        // Larger than the area along a side: that side's edge at the area's.
        Case{"WiderThanTheScreen", window, {0, 0, 320, 240}, {0, 92}},
        Case{"TallerThanTheScreen", window, {0, 0, 800, 100}, {411, 0}},
        Case{"LargerBothWays", window, {10, 20, 300, 100}, {10, 20}},
        Case{"LargerAndLeftOfTheArea", {-500, 900, 389, 148}, {100, 0, 200, 1024}, {100, 876}},
        // 1024 x 742 at a scale of 1.5 is 682.7 x 494.7, rounded up to 683 x 495:
        // the window keeps a pixel off the edges, or its rounded right edge
        // would lie a screen pixel beyond the screen's.
        Case{"FractionalScale", window, {0, 0, 683, 495}, {293, 329}, 1.5},
        Case{"FractionalScaleFits", window, {0, 0, 911, 594}, {440, 329}, 1.25},
        Case{"FractionalScalePanelsLeft", {0, 0, 389, 148}, {32, 20, 900, 600}, {33, 21}, 1.5},
        Case{"WholeScaleKeepsTheEdges", window, {0, 0, 512, 384}, {123, 236}, 2}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Three screens side by side, the middle one at a scale of 2, and one above.
const std::vector<ScreenRect> screens{
    {0, 0, 1280, 1024}, {1280, 0, 960, 540}, {2240, 0, 640, 480}, {0, -768, 1024, 768}};

TEST(ScreenOf, TheScreenHoldingTheCentreElseTheNearest)
{
    const std::pair<ScreenRect, std::size_t> cases[] = {
        {window, 0},
        {{1300, 100, 389, 148}, 1},
        // Its centre on the first screen, though most of it lies on the second.
        {{1000, 100, 389, 148}, 0},
        {{2300, 100, 389, 148}, 2},
        // Below the second screen, which ends higher than its neighbours.
        {{1600, 700, 389, 148}, 1},
        // Off every screen: the one it is nearest to.
        {{3000, 300, 389, 148}, 2},
        {{-900, 300, 389, 148}, 0},
        {{100, -2000, 389, 148}, 3},
    };
    for (const auto& [place, expected] : cases)
        EXPECT_EQ(screenOf(place, screens), expected) << place.x << "," << place.y;
    EXPECT_EQ(screenOf(window, {}), 0u);
}

} // namespace
} // namespace kelvo
