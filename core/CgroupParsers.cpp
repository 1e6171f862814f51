/*
 * Finds where a process's control group lies in the file system and turns the group's memory
 * figures into a free percentage. cgroupPlace takes the group's path from the membership text,
 * then looks through the mount table for a mount of the same version that contains it.
 * cgroupLevels lists that group and its ancestors, and the remaining functions work on values
 * already read. Nothing here opens a file; all input comes as text or numbers, and text that does
 * not fit yields nullopt.
 */
#include "core/CgroupParsers.h"

#include "core/FreePercent.h"
#include "core/ProcParsers.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace kelvo {

namespace {

/// Splits off the text up to the first `separator`, or all of it.
std::string_view nextField(std::string_view& text, char separator)
{
    const auto end = text.find(separator);
    const std::string_view field = text.substr(0, end);
    // Without a separator the rest is used up whole; end + 1 would wrap to 0 there, remove nothing
    // and keep the callers' loops running forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return field;
}

// Compares whole items, so "cpu" is not found in "cpuset,cpuacct".
bool listHas(std::string_view list, std::string_view item)
{
    while (!list.empty()) {
        if (nextField(list, ',') == item)
            return true;
    }
    return false;
}

/// The mount table writes blanks, tabs, newlines and backslashes in paths as
/// octal escapes ("\040").
std::string unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto octal = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '7'; };
        // An escape needs three octal digits after the backslash; anything shorter is copied as it
        // stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
        if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The path is a view into the text given to membership, which must outlive it.
struct Membership {
    CgroupVersion version;
    std::string_view path;
};

// A v1 line naming the controller wins wherever it stands; the unified line, such as "0::/a", is
// only remembered and used when no such line turns up.
std::optional<Membership> membership(std::string_view cgroups, std::string_view controller)
{
    std::optional<std::string_view> unified;
    while (!cgroups.empty()) {
        std::string_view line = nextField(cgroups, '\n');
        const std::string_view id = nextField(line, ':');
        // Two colons are required. Later ones stay in the path, which may contain colons itself.
        if (line.find(':') == std::string_view::npos)
            continue;
        const std::string_view controllers = nextField(line, ':');
        if (id == "0" && controllers.empty())
            unified = line;
        else if (listHas(controllers, controller))
            return Membership{CgroupVersion::V1, line};
    }
    if (unified)
        return Membership{CgroupVersion::V2, *unified};
    return std::nullopt;
}

/// The group `path` as seen below a mount of the hierarchy's `root`, if it lies there.
std::optional<std::string> below(std::string_view path, std::string_view root)
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    // The root group becomes the empty string, so a result is either empty or starts with a slash
    // and can be appended to the mount point.
    if (root == "/")
        return std::string(path == "/" ? std::string_view() : path);
    if (path.substr(0, root.size()) != root)
        return std::nullopt;
    // The prefix must end at a path boundary: with root "/a", path "/a/b" gives "/b", while "/ab"
    // leaves "b" and is refused.
    const std::string_view rest = path.substr(root.size());
    if (!rest.empty() && rest.front() != '/')
        return std::nullopt;
    return std::string(rest);
}

} // namespace

std::optional<CgroupPlace> cgroupPlace(std::string_view cgroups, std::string_view mountinfo,
                                       std::string_view controller)
{
    const auto member = membership(cgroups, controller);
    if (!member)
        return std::nullopt;
    while (!mountinfo.empty()) {
        std::string_view line = nextField(mountinfo, '\n');
        // id parent device root mount-point options [optional fields] - type source super-options
        std::array<std::string_view, 5> head;
        for (auto& field : head)
            field = nextField(line, ' ');
        // The number of optional fields varies, so the part behind them is found by the dash and
        // not by counting.
        const auto dash = line.find(" - ");
        if (dash == std::string_view::npos)
            continue;
        line.remove_prefix(dash + 3);
        const std::string_view type = nextField(line, ' ');
        nextField(line, ' ');
        const std::string_view superOptions = line;
        const bool fits = member->version == CgroupVersion::V2
                              ? type == "cgroup2"
                              : type == "cgroup" && listHas(superOptions, controller);
        if (!fits)
            continue;
        // A mount that shows another part of the hierarchy is passed over and the search goes on.
        if (auto group = below(member->path, unescaped(head[3])))
            return CgroupPlace{member->version, unescaped(head[4]), std::move(*group)};
    }
    return std::nullopt;
}

// Goes from the group up to the root, which is the empty string: "/a/b" gives "/a/b", "/a", "".
std::vector<std::string> cgroupLevels(std::string_view group)
{
    std::vector<std::string> levels;
    while (!group.empty() && group.back() == '/')
        group.remove_suffix(1);
    while (true) {
        levels.emplace_back(group);
        const auto slash = group.rfind('/');
        if (slash == std::string_view::npos)
            break;
        group = group.substr(0, slash);
    }
    // A group without a leading slash ends the loop before the root is reached, so it is added
    // here; otherwise the last level is already empty.
    if (!levels.back().empty())
        levels.emplace_back();
    return levels;
}

std::optional<std::uint64_t> cgroupLimit(std::string_view text)
{
    // 4 EiB: far beyond any memory, and below what v1 shows for "unlimited"
    // with any page size.
    constexpr std::uint64_t unlimited = std::uint64_t{1} << 62;
    const auto value = wholeNumber(text);
    // Nullopt stands both for no limit and for text that is not a number.
    if (!value || *value >= unlimited)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> statValue(std::string_view stat, std::string_view key)
{
    // Only lines closed by a newline are looked at. The first line with exactly this key decides,
    // even if its value is not a number.
    for (auto end = stat.find('\n'); end != std::string_view::npos; end = stat.find('\n')) {
        std::string_view line = stat.substr(0, end);
        stat.remove_prefix(end + 1);
        if (nextField(line, ' ') == key)
            return wholeNumber(line);
    }
    return std::nullopt;
}

int cgroupMemoryPercent(std::uint64_t usage, std::uint64_t reclaimable, std::uint64_t limit)
{
    // Reclaimable memory counts as free. The min keeps the unsigned difference from wrapping:
    // usage 300 with 500 reclaimable gives 0 used.
    return freePercent(usage - std::min(reclaimable, usage), limit);
}

} // namespace kelvo
