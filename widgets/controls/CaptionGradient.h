#pragma once

namespace kelvo {

/// Number of colour bands across the caption bar.
constexpr int captionBands = 200;

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

/// Colour of band 0..199: each channel steps evenly from left (band 0) to right
/// (band 199), truncated toward zero.
Rgb captionBandColour(Rgb left, Rgb right, int band);

/// Columns [x0, x1) of band 0..199 in a bar of the given width; the bands share
/// the width evenly and together cover it without gaps.
struct BandColumns {
    int x0 = 0;
    int x1 = 0;
};

BandColumns captionBandColumns(int band, int barWidth);

} // namespace kelvo
