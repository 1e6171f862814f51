#pragma once

#include <string>

namespace kelvo {

/// The text an error report shows: the error's text with a full stop added when
/// its last character comes after '.' in the character order. A text too long
/// for a message box (an entry of megabytes from a hand-edited file) keeps its
/// beginning and its end, joined by "…".
std::string reportText(std::string message);

} // namespace kelvo
