#include "alarmlist/AlarmFileFormat.h"

#include "core/Utf8.h"

#include <array>
#include <cstdint>

namespace kelvo {

namespace {

// Code page 1252 from 0x80 to 0x9F; the rest of the upper half is Latin-1. The five
// bytes the code page leaves undefined stand for the C1 controls of the same value,
// so that every byte comes back unchanged.
constexpr std::array<char32_t, 32> upperControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t codePointOf(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return upperControls[byte - 0x80];
    return byte;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Nothing in the code page lies beyond the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (const char byte : line)
        appendUtf8(out, codePointOf(static_cast<unsigned char>(byte)));
    return out;
}

char toCodePage(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < upperControls.size(); ++i) {
        if (upperControls[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Decodes the UTF-8 character at text[i] and moves i past it. A byte that does not
// start a well-formed character gives U+FFFD and is passed over alone.
char32_t nextCodePoint(std::string_view text, std::size_t& i)
{
    constexpr char32_t invalid = 0xFFFD;
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        smallest = 0x10000;
    } else {
        ++i;
        return invalid;
    }
    if (text.size() - i < length) {
        ++i;
        return invalid;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (!isUtf8Continuation(text[i + k])) {
            ++i;
            return invalid;
        }
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return invalid;
    }
    i += length;
    return c;
}

} // namespace

std::vector<std::string> parseAlarmText(std::string_view bytes)
{
    std::vector<std::string> entries;
    std::size_t pos = 0;
    while (pos < bytes.size() && bytes[pos] != '\0') {
        const std::size_t end = bytes.find_first_of(std::string_view("\0\r\n", 3), pos);
        const std::size_t stop = end == std::string_view::npos ? bytes.size() : end;
        entries.push_back(toUtf8(bytes.substr(pos, stop - pos)));
        pos = stop;
        if (pos < bytes.size() && bytes[pos] == '\r')
            ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
    }
    return entries;
}

std::string formatAlarmText(const std::vector<std::string>& entries)
{
    std::size_t size = 0;
    for (const auto& entry : entries)
        size += entry.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const auto& entry : entries) {
        for (std::size_t i = 0; i < entry.size();)
            bytes += toCodePage(nextCodePoint(entry, i));
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace kelvo
