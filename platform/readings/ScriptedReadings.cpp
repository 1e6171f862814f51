#include "platform/readings/ScriptedReadings.h"

#include "core/ReadingText.h"

#include <charconv>
#include <fstream>
#include <utility>

namespace kelvo {

namespace {

/// The whole number in `word`, or 0 when the word is not one.
long long wordValue(const std::string& word)
{
    long long value = 0;
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end ? value : 0;
}

} // namespace

ScriptedReadings::ScriptedReadings(std::string path) : path_(std::move(path)) {}

std::string ScriptedReadings::freeSysRes()
{
    return reading(0);
}

std::string ScriptedReadings::freeUsrRes()
{
    return reading(1);
}

std::string ScriptedReadings::freeGdiRes()
{
    return reading(2);
}

std::string ScriptedReadings::reading(std::size_t index) const
{
    // Opened anew for every read: a test replaces the file by renaming another
    // one over it.
    std::ifstream file(path_);
    std::string word;
    for (std::size_t i = 0; i <= index; ++i) {
        if (!(file >> word))
            return readingText(0);
    }
    return readingText(wordValue(word));
}

} // namespace kelvo
