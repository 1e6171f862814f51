/*
 * Places a window rectangle on a screen by plain arithmetic, with each axis worked out on its own.
 * fitOnScreen shifts the corner into one area and leaves the size alone; screenOf picks an index
 * by squared distance from the window's centre. Neither keeps any state.
 */
#include "core/ScreenFit.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

int fitAlong(int start, int length, int areaStart, int areaLength)
{
    if (length >= areaLength)
        return areaStart;
    // The window is shorter than the area here, so the bounds are in order: length 300 in an area
    // from 0 of length 1000 allows starts 0 to 700.
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

// How far a point lies outside a stretch of one axis.
long long outside(long long point, int start, int length)
{
    if (point < start)
        return start - point;
    // The last pixel inside: start 0 and length 100 end at 99, so point 100 lies 1 outside.
    const long long end = static_cast<long long>(start) + length - 1;
    return point > end ? point - end : 0;
}

} // namespace

ScreenPoint fitOnScreen(const ScreenRect& window, const ScreenRect& available, double scale)
{
    const int margin = std::floor(scale) == scale ? 0 : 1;
    const ScreenRect area{available.x + margin, available.y + margin,
                          std::max(0, available.width - 2 * margin),
                          std::max(0, available.height - 2 * margin)};
    return {fitAlong(window.x, window.width, area.x, area.width),
            fitAlong(window.y, window.height, area.y, area.height)};
}

std::size_t screenOf(const ScreenRect& window, const std::vector<ScreenRect>& screens)
{
    const long long x = window.x + window.width / 2;
    const long long y = window.y + window.height / 2;
    std::size_t nearest = 0;
    long long best = -1;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const long long dx = outside(x, screens[i].x, screens[i].width);
        const long long dy = outside(y, screens[i].y, screens[i].height);
        const long long distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

} // namespace kelvo
