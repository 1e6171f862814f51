#pragma once

namespace kelvo {

/// Makes the painted controls known to screen readers the way Qt's own widgets
/// are: a meter as a progress bar with its value 0..100, a sunken label as a label
/// with its text, the caption bar as a title bar with the caption. Every control
/// calls it when it is made; only the first call does something.
void provideControlAccessibility();

} // namespace kelvo
