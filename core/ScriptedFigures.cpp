/*
 * Picks a word out of a blank-separated text and reads it as a percentage, scanning from the start
 * on each call.
 */
#include "core/ScriptedFigures.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace kelvo {

namespace {

constexpr std::string_view blanks = " \t\n\v\f\r";

} // namespace

// The result points into the caller's text, so it must not be used after that text is gone.
std::string_view scriptedWord(std::string_view text, std::size_t index)
{
    std::string_view word;
    for (std::size_t i = 0; i <= index; ++i) {
        const std::size_t start = text.find_first_not_of(blanks);
        if (start == std::string_view::npos)
            return {};
        text.remove_prefix(start);
        word = text.substr(0, text.find_first_of(blanks));
        text.remove_prefix(word.size());
    }
    return word;
}

int scriptedFigure(std::string_view text, std::size_t index)
{
    const std::string_view word = scriptedWord(text, index);
    std::int32_t value = 0;
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    // A missing word is empty and fails here; "40x" stops before the end and gives 0 too.
    if (result.ec != std::errc() || result.ptr != end)
        return 0;
    return std::clamp<std::int32_t>(value, 0, 100);
}

} // namespace kelvo
