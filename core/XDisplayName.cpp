/*
 * Picks apart the texts by which an X display and its server are recognised. The three functions
 * share no state; the number that parseXDisplayName yields can be handed to isXServerCommand as
 * its display.
 */
#include "core/XDisplayName.h"

#include "core/ProcParsers.h"

#include <charconv>

namespace kelvo {

std::optional<XDisplayName> parseXDisplayName(std::string_view name)
{
    // The last colon counts, since a host may contain colons itself.
    const std::size_t colon = name.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view number = name.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    XDisplayName display;
    display.host = std::string(name.substr(0, colon));
    const char* end = number.data() + number.size();
    const auto result = std::from_chars(number.data(), end, display.number);
    // from_chars accepts a minus sign and stops at the first non-digit, hence the checks for a
    // negative number and for unread characters: ":1x" is refused.
    if (number.empty() || result.ec != std::errc() || result.ptr != end || display.number < 0)
        return std::nullopt;
    return display;
}

bool isXServerCommand(std::string_view commandLine, std::optional<int> display)
{
    std::string_view program = commandLine.substr(0, commandLine.find('\0'));
    program.remove_prefix(program.rfind('/') + 1); // npos + 1 is 0
    if (program.empty() || program.front() != 'X')
        return false;
    if (!display)
        return true;
    // Whole arguments are compared, so ":1" does not match ":10".
    const std::string wanted = ":" + std::to_string(*display);
    std::size_t start = 0;
    while (start < commandLine.size()) {
        const std::size_t end = commandLine.find('\0', start);
        if (commandLine.substr(start, end - start) == wanted)
            return true;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return false;
}

std::optional<std::uint64_t> lockFilePid(std::string_view lockFile)
{
    return wholeNumber(lockFile.substr(0, lockFile.find('\0')));
}

} // namespace kelvo
