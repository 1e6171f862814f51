/*
 * Turns text into a signed 32-bit number in one pass, prefix first and then digits; strToInt wraps
 * tryStrToInt and throws the error built by notAnInteger where that gives no value.
 */
#include "alarmlist/IntegerConversion.h"

#include <string>

namespace kelvo {

namespace {

int digitValue(char c, unsigned base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int32_t> tryStrToInt(std::string_view text)
{
    std::size_t i = 0;
    // Only the space is skipped; a tab in front makes the text no number.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    // Blanks, a sign or '$' with no digit after them end here; the loop below would let them
    // through as 0.
    if (i == text.size())
        return std::nullopt;

    // The same limits for both bases: $7FFFFFFF up, -$80000000 down.
    const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint32_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        // Tested before multiplying, so magnitude never exceeds limit or wraps: after 214748364, a
        // 7 gives (2147483647 - 7) / 10 = 214748364 and passes, an 8 gives 214748363 and fails,
        // unless a '-' has raised the limit by one.
        if (magnitude > (limit - static_cast<std::uint32_t>(digit)) / base)
            return std::nullopt;
        magnitude = magnitude * base + static_cast<std::uint32_t>(digit);
    }
    // Widened before negating, since 2147483648, the magnitude of the lowest value, does not fit a
    // positive int32_t.
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : magnitude;
    return static_cast<std::int32_t>(value);
}

KelvoError notAnInteger(std::string_view text)
{
    return KelvoError("'" + std::string(text) + "' ist kein gültiger Integerwert");
}

std::int32_t strToInt(std::string_view text)
{
    if (const auto value = tryStrToInt(text))
        return *value;
    throw notAnInteger(text);
}

} // namespace kelvo
