#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

enum class CgroupVersion { V1, V2 };

/// Where a controller's hierarchy is mounted and where a process's group lies in it.
struct CgroupPlace {
    CgroupVersion version = CgroupVersion::V2;
    /// The mount point as the mount table names it, escapes undone.
    std::string mountPoint;
    /// The group below the mount point: empty at its top, else "/a/b".
    std::string group;
};

/// The hierarchy of `controller` ("pids", "memory") from the texts of
/// /proc/PID/cgroup and /proc/PID/mountinfo. A cgroup v1 hierarchy that carries
/// the controller wins; without one the cgroup v2 hierarchy is taken, whose
/// levels show in their files whether they have it. None when the hierarchy is
/// not mounted, or mounted only where the group cannot be reached.
std::optional<CgroupPlace> cgroupPlace(std::string_view cgroups, std::string_view mountinfo,
                                       std::string_view controller);

/// A group and each of its ancestors up to the top of the hierarchy, innermost
/// first: "/a/b" gives "/a/b", "/a" and "".
std::vector<std::string> cgroupLevels(std::string_view group);

/// The limit a file such as pids.max, memory.max, memory.high or
/// memory.limit_in_bytes holds. None for "max", for cgroup v1's "unlimited"
/// (the largest count of pages times the page size, just under 2^63) and for
/// anything that is no whole number.
std::optional<std::uint64_t> cgroupLimit(std::string_view text);

/// The number of `key` in a memory.stat text ("inactive_file 327680"); only
/// whole lines count.
std::optional<std::uint64_t> statValue(std::string_view stat, std::string_view key);

/// Free share of a group's memory in whole percent: what it uses, less the page
/// cache it can give back at once, against its limit.
int cgroupMemoryPercent(std::uint64_t usage, std::uint64_t reclaimable, std::uint64_t limit);

} // namespace kelvo
