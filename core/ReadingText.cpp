/*
 * Converts between a percentage and its display text, holding both directions to 0 to 100.
 */
#include "core/ReadingText.h"

#include <algorithm>

namespace kelvo {

std::string readingText(long long percent)
{
    const int value = static_cast<int>(std::clamp<long long>(percent, 0, 100));
    // At most "100 %": fits the small-string buffer, so no heap allocation.
    char buffer[6];
    int length = 0;
    if (value >= 100)
        buffer[length++] = '1';
    // For 100 the tens digit is 10 % 10, so 0.
    if (value >= 10)
        buffer[length++] = static_cast<char>('0' + value / 10 % 10);
    buffer[length++] = static_cast<char>('0' + value % 10);
    buffer[length++] = ' ';
    buffer[length++] = '%';
    return std::string(buffer, static_cast<std::size_t>(length));
}

int readingValue(std::string_view text)
{
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Capping after each digit keeps the sum at 1009 or less, so a long run of digits cannot
        // overflow.
        value = std::min(value * 10 + (c - '0'), 100);
    }
    return value;
}

} // namespace kelvo
