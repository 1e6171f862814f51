#include "widgets/controls/FillGeometry.h"

#include <algorithm>

namespace kelvo {

namespace {

// The sunken bevel is two edges of one pixel each.
constexpr int bevel = 2;

} // namespace

FillGeometry fillGeometry(int width, int height, int value)
{
    FillGeometry g;
    g.inner = {bevel, bevel, std::max(0, width - 2 * bevel), std::max(0, height - 2 * bevel)};
    g.filledWidth = g.inner.width * std::clamp(value, 0, 100) / 100;
    return g;
}

BandRows fillBandRows(int band, int fillHeight)
{
    return {band * fillHeight / fillBands, (band + 1) * fillHeight / fillBands};
}

int fillBandGreen(int band)
{
    return 255 * (fillBands - 1 - band) / (fillBands - 1);
}

} // namespace kelvo
