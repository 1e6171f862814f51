#include "core/ValidUtf8.h"

#include <cstddef>

namespace kelvo {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct Lead {
    std::size_t length; // of the whole character
    unsigned char low;  // range of the byte that follows the lead byte
    unsigned char high;
};

// What a lead byte promises; length 0 for a byte that cannot start a character.
Lead leadOf(unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED) // no UTF-16 surrogates
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4) // nothing above U+10FFFF
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

} // namespace

std::string validUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += text[i++];
            continue;
        }
        const Lead lead = leadOf(byte);
        // How many bytes from i on form the start of a well-formed character.
        std::size_t good = lead.length == 0 ? 0 : 1;
        while (good > 0 && good < lead.length && i + good < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + good]);
            const unsigned char low = good == 1 ? lead.low : 0x80;
            const unsigned char high = good == 1 ? lead.high : 0xBF;
            if (next < low || next > high)
                break;
            ++good;
        }
        if (good > 0 && good == lead.length) {
            out.append(text.substr(i, good));
            i += good;
        } else {
            out += replacement;
            i += good == 0 ? 1 : good;
        }
    }
    return out;
}

} // namespace kelvo
