#include "monitor/ClickDebounce.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvo {
namespace {

using std::chrono::milliseconds;

struct Gesture {
    const char* what;
    std::vector<int> activates; // arrival times in ms
    std::vector<bool> taken;
};

// What real trays send for a user's clicks, with a double-click interval of 400 ms.
const Gesture gestures[] = {
    {"one click", {1000}, {true}},
    {"xfce, MATE: a double-click, two calls 74 ms apart", {1000, 1074}, {true, false}},
    {"Plasma: a double-click, two calls 126 ms apart", {1000, 1126}, {true, false}},
    {"waybar: press, press, double-press", {1000, 1090, 1091}, {true, false, false}},
    {"two single clicks, a second apart", {1000, 2000}, {true, true}},
    {"two double-clicks, a second apart", {1000, 1074, 2000, 2074}, {true, false, true, false}},
    {"a call just inside the interval", {1000, 1399}, {true, false}},
    {"a call at the end of the interval starts a new gesture", {1000, 1400}, {true, true}},
    {"the interval counts from the call taken, not the last one dropped",
     {1000, 1300, 1450},
     {true, false, true}},
    {"the first call at time zero is taken", {0, 100}, {true, false}},
};

TEST(ClickDebounce, TheIntervalCountsFromTheEndOfCarryingOut)
{
    // Showing the window took 700 ms on a busy machine; the double-click's second
    // call, sent 74 ms after the first, was waiting behind it.
    ClickDebounce debounce(milliseconds(400));
    EXPECT_TRUE(debounce.take(milliseconds(1000)));
    debounce.carriedOut(milliseconds(1700));
    EXPECT_FALSE(debounce.take(milliseconds(1701)));
    EXPECT_FALSE(debounce.take(milliseconds(2099)));
    EXPECT_TRUE(debounce.take(milliseconds(2100)));
}

TEST(ClickDebounce, OneToggleForEachGestureOfRealTrays)
{
    for (const Gesture& gesture : gestures) {
        ClickDebounce debounce(milliseconds(400));
        std::vector<bool> taken;
        for (int at : gesture.activates)
            taken.push_back(debounce.take(milliseconds(at)));
        EXPECT_EQ(taken, gesture.taken) << gesture.what;
    }
}

} // namespace
} // namespace kelvo
