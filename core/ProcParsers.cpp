/*
 * Turns the text of kernel status files, handed in as views, into free percentages without opening
 * a file itself. memoryPercent collects its figures line by line and taskPercent parses three
 * texts; both end in freePercent, which takes the used amount and the size. The parsers report
 * unusable input as an empty optional, and the two percentage functions turn that into 0. Nothing
 * is kept between calls.
 */
#include "core/ProcParsers.h"

#include "core/FreePercent.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace kelvo {

namespace {

constexpr std::string_view blanks = " \t\n";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // A non-blank character exists here, so the search from the back cannot fail.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

/// The number at the start of `text` after leading blanks.
std::optional<std::uint64_t> leadingNumber(std::string_view text)
{
    // from_chars skips no blanks itself, so the padding after the colon is stepped over first.
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // What follows the digits is not checked, so " 2048 kB" gives 2048; a value beyond 64 bits
    // gives none.
    const auto result = std::from_chars(text.data() + first, end, value);
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // Compares against the room left, since a + b would wrap before it could be tested.
    return b > top - a ? top : a + b;
}

struct MemoryFigures {
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> available;
    std::optional<std::uint64_t> free;
    std::optional<std::uint64_t> buffers;
    std::optional<std::uint64_t> cached;
};

MemoryFigures memoryFigures(std::string_view meminfo)
{
    MemoryFigures figures;
    // A line cut off by a short read would give a wrong figure, so only lines
    // that end in a newline count.
    for (auto end = meminfo.find('\n'); end != std::string_view::npos; end = meminfo.find('\n')) {
        const std::string_view line = meminfo.substr(0, end);
        meminfo.remove_prefix(end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, colon);
        const auto value = leadingNumber(line.substr(colon + 1));
        if (key == "MemTotal")
            figures.total = value;
        else if (key == "MemAvailable")
            figures.available = value;
        else if (key == "MemFree")
            figures.free = value;
        else if (key == "Buffers")
            figures.buffers = value;
        else if (key == "Cached")
            figures.cached = value;
        // They stand in the first five lines; the rest is not looked at.
        if (figures.total && figures.available && figures.free && figures.buffers && figures.cached)
            break;
    }
    return figures;
}

} // namespace

int memoryPercent(std::string_view meminfo)
{
    const MemoryFigures figures = memoryFigures(meminfo);
    if (!figures.total)
        return 0;
    std::uint64_t available = 0;
    if (figures.available)
        available = *figures.available;
    else if (figures.free && figures.buffers && figures.cached)
        available = saturatingSum(saturatingSum(*figures.free, *figures.buffers), *figures.cached);
    else
        return 0;
    const std::uint64_t total = *figures.total;
    // An available figure above the total is cut to it, so the subtraction cannot wrap. With 2000
    // available of 8000, 6000 count as used and the result is 25.
    return freePercent(total - std::min(available, total), total);
}

std::optional<std::uint64_t> taskCount(std::string_view loadavg)
{
    const auto slash = loadavg.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = loadavg.substr(slash + 1);
    std::uint64_t value = 0;
    // Text after the number is left alone, as more fields follow it; a blank right after the slash
    // gives none.
    const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> wholeNumber(std::string_view text)
{
    text = trimmed(text);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The digits must reach the end of the trimmed text: "12 34" and "12x" give none.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

int taskPercent(std::string_view loadavg, std::string_view threadsMax, std::string_view pidMax)
{
    const auto tasks = taskCount(loadavg);
    const auto threads = wholeNumber(threadsMax);
    const auto pids = wholeNumber(pidMax);
    if (!tasks || !threads || !pids)
        return 0;
    // With 121 tasks and limits of 1000 and 500, 379 of 500 are free, which gives 75.
    return freePercent(*tasks, std::min(*threads, *pids));
}

} // namespace kelvo
