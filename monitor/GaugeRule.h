#pragma once

namespace kelvo {

enum class GaugeColour { Transparent, Black, Unlit, Red, Yellow, Green };

/// Side of a gauge picture in pixels.
constexpr int gaugeSize = 16;

/// The colour of pixel (x, y) of the gauge picture for a level 0..10: a black
/// grid of five cells, lit from the bottom one pixel row at a time, two rows per
/// level step: red cell, yellow cell, then three green cells. Unlit cell pixels
/// are a light neutral, so that the empty gauge still shows on a black panel.
/// Outside the picture: transparent.
GaugeColour gaugePixel(int level, int x, int y);

/// Where the gauge stands in a square of a given side: enlarged by the largest
/// whole factor that fits, so that every line stays whole pixels, and centred.
/// Factor 0 where the square is smaller than the picture.
struct GaugePlacement {
    int factor;
    int offset;
};
GaugePlacement gaugePlacement(int side);

/// The colour of pixel (x, y) of the gauge of a level in a square of a given
/// side, placed as gaugePlacement says; transparent around it.
GaugeColour gaugePixel(int level, int side, int x, int y);

} // namespace kelvo
