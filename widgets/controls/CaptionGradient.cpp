/*
 * Computes the colour and pixel columns of a gradient band in integers.
 */
#include "widgets/controls/CaptionGradient.h"

namespace kelvo {

namespace {

int step(int from, int to, int band)
{
    // Multiplying first keeps the fraction; band 0 gives from, the last band to.
    return from + (to - from) * band / (captionBands - 1);
}

} // namespace

Rgb captionBandColour(Rgb left, Rgb right, int band)
{
    return {step(left.red, right.red, band), step(left.green, right.green, band),
            step(left.blue, right.blue, band)};
}

BandColumns captionBandColumns(int band, int barWidth)
{
    // A band ends where the next begins, so rounding leaves no gap.
    return {band * barWidth / captionBands, (band + 1) * barWidth / captionBands};
}

} // namespace kelvo
