#pragma once

namespace kelvo {

/// Gives the application the classic look its window is drawn in: the built-in
/// "Windows" style and the classic grey palette, whatever the desktop's theme.
void applyClassicLook();

} // namespace kelvo
