#pragma once

#include <cstddef>
#include <string_view>

namespace kelvo {

/// One figure of the test build's readings file, whose text holds the three
/// figures "S U G" as whole numbers separated by blanks or line ends: the word
/// at `index` (0 system, 1 user, 2 GDI). A whole number in the signed 32-bit
/// range, as the program reads numbers everywhere, is clamped to 0..100; a word
/// that is missing or no such number gives 0.
int scriptedFigure(std::string_view text, std::size_t index);

/// The word at `index` of such a text as it stands; empty when missing.
std::string_view scriptedWord(std::string_view text, std::size_t index);

} // namespace kelvo
