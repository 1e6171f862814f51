/*
 * Works out the gauge pixel by pixel, without keeping a picture. The overload with a side maps a
 * pixel of the square back to the 16-pixel picture through gaugePlacement, then asks the plain
 * overload for its colour.
 */
#include "monitor/GaugeRule.h"

namespace kelvo {

namespace {

// Cell rows in the order they light up, bottom first.
constexpr int litOrder[10] = {14, 13, 11, 10, 8, 7, 5, 4, 2, 1};

bool isGridLine(int x, int y)
{
    return x == 0 || x == gaugeSize - 1 || y % 3 == 0;
}

bool isLit(int level, int y)
{
    // Level 3 lights rows 14, 13 and 11; row 12 is a grid line.
    for (int i = 0; i < level && i < 10; ++i) {
        if (litOrder[i] == y)
            return true;
    }
    return false;
}

} // namespace

GaugeColour gaugePixel(int level, int x, int y)
{
    if (x < 0 || y < 0 || x >= gaugeSize || y >= gaugeSize)
        return GaugeColour::Transparent;
    if (isGridLine(x, y))
        return GaugeColour::Black;
    if (!isLit(level, y))
        return GaugeColour::Unlit;
    if (y >= 13)
        return GaugeColour::Red;
    if (y >= 10)
        return GaugeColour::Yellow;
    return GaugeColour::Green;
}

GaugePlacement gaugePlacement(int side)
{
    // A side of 40 gives factor 2 and offset 4.
    const int factor = side > 0 ? side / gaugeSize : 0;
    return {factor, (side - gaugeSize * factor) / 2};
}

GaugeColour gaugePixel(int level, int side, int x, int y)
{
    const GaugePlacement placement = gaugePlacement(side);
    const int px = x - placement.offset;
    const int py = y - placement.offset;
    // Negative values must go before the division, which rounds toward zero: -1 / 2 would land on
    // the picture's edge. Factor 0 would divide by zero.
    if (placement.factor == 0 || px < 0 || py < 0)
        return GaugeColour::Transparent;
    return gaugePixel(level, px / placement.factor, py / placement.factor);
}

} // namespace kelvo
