#pragma once

#include <string>
#include <string_view>

namespace kelvo {

/// The text form of a reading: the whole percentage clamped to 0..100, a blank
/// and a percent sign ("85 %").
std::string readingText(long long percent);

/// The decimal number at the start of a reading text ("85 %" gives 85); a text
/// that does not start with a digit gives 0, a number above 100 gives 100.
int readingValue(std::string_view text);

} // namespace kelvo
