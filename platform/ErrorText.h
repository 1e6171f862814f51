#pragma once

#include <string>

namespace kelvo {

/// The text an error report shows: the error's text with a full stop added when
/// its last character comes after '.' in the character order.
std::string reportText(std::string message);

} // namespace kelvo
