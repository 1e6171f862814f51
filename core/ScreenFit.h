#pragma once

#include <cstddef>
#include <vector>

namespace kelvo {

/// A rectangle on the screen: left, top, width and height, in the pixels the
/// window system places windows in.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const ScreenPoint& other) const { return !(*this == other); }
};

/// Where the top-left corner of `window` goes so that the window shows whole in
/// `available` (a screen's area less its panels): where it is, when it fits there;
/// else moved no further than it takes to fit. Along a side on which the window is
/// larger than the area, its edge goes to the area's edge, so that its top-left
/// corner, caption bar and first controls stay on the screen. `scale` is the
/// screen's pixels to one of these: at a fractional scale the window system
/// rounds both the area and the window, so the window keeps one pixel off the
/// area's edges.
ScreenPoint fitOnScreen(const ScreenRect& window, const ScreenRect& available, double scale = 1);

/// Which of `screens` (their whole areas) a window belongs on: the one that holds
/// its centre, else the one nearest to it, the first of equals. Empty: none, 0.
std::size_t screenOf(const ScreenRect& window, const std::vector<ScreenRect>& screens);

} // namespace kelvo
