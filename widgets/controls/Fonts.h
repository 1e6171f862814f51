#pragma once

#include <QFont>

namespace kelvo {

/// The window's font: "MS Sans Serif" where the desktop has it, else a sans face of
/// similar widths, at a size in pixels so the layout does not depend on the screen's dpi.
/// The window's fonts, as it has always had them: its text, and the labels over the meters.
constexpr int textPixelSize = 11;
constexpr int labelPixelSize = 16;

QFont msSansSerif(int pixelSize, bool bold);

} // namespace kelvo
