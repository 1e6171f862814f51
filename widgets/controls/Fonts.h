#pragma once

#include <QFont>

namespace kelvo {

/// The window's font: "MS Sans Serif" where the desktop has it, else a sans face of
/// similar widths, at a size in pixels so the layout does not depend on the screen's dpi.
QFont msSansSerif(int pixelSize, bool bold);

} // namespace kelvo
