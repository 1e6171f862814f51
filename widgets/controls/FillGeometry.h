#pragma once

namespace kelvo {

/// A rectangle in widget pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// Number of horizontal colour bands of a meter's filled part.
constexpr int fillBands = 64;

/// Where a meter of the given size paints its parts for a value 0..100.
struct FillGeometry {
    PixelRect inner;     ///< inside the two-pixel sunken bevel
    int filledWidth = 0; ///< columns of the filled part, from the left of inner
};

FillGeometry fillGeometry(int width, int height, int value);

/// Rows [top, bottom) of band 0..63, relative to the top of the filled part: the
/// height is shared out evenly, so with fewer rows than bands some bands are empty.
struct BandRows {
    int top = 0;
    int bottom = 0;
};

BandRows fillBandRows(int band, int fillHeight);

/// Green channel of band 0..63: full lime at the top down to black at the bottom.
int fillBandGreen(int band);

} // namespace kelvo
