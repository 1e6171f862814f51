#pragma once

namespace kelvo {

enum class GaugeColour { Transparent, Black, Red, Yellow, Green };

/// Side of a gauge picture in pixels.
constexpr int gaugeSize = 16;

/// The colour of pixel (x, y) of the gauge picture for a level 0..10: a black
/// grid of five cells, lit from the bottom one pixel row at a time, two rows per
/// level step: red cell, yellow cell, then three green cells.
GaugeColour gaugePixel(int level, int x, int y);

} // namespace kelvo
