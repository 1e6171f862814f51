#pragma once

#include "core/CgroupParsers.h"
#include "system/readings/ProcFile.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

/// Where the cgroup files are found, and how often their limits are looked at again.
struct CgroupOptions {
    /// Stands for /proc: its self/cgroup and self/mountinfo say where the groups are.
    std::string proc = "/proc";
    /// Stands for /sys/fs/cgroup wherever the mount table names a place below it.
    std::string cgroupRoot = "/sys/fs/cgroup";
    std::chrono::steady_clock::duration recheck = std::chrono::seconds(5);
};

/// The limits that this process's own cgroup and its ancestors set on one
/// resource. Which levels have a limit is looked up at the first read and again
/// after `recheck`; each read in between reads only what the limited levels use,
/// on descriptors kept open. A hierarchy that cannot be found or read sets no
/// limit, and says so once in the debug log.
class CgroupLimits {
public:
    /// Tasks: pids.max against pids.current. Memory: memory.max, or memory.high
    /// where lower (memory.limit_in_bytes on v1), against the memory used less
    /// the inactive page cache.
    enum class Resource { Tasks, Memory };

    CgroupLimits(Resource resource, CgroupOptions options);

    /// The smaller of `machine`, the free share of the machine's own pool, and
    /// the free share of each level with a limit. The debug log names the level
    /// that gives it whenever that changes.
    int bound(int machine);

private:
    struct Level {
        /// As the hierarchy names the group: "/user.slice", "/" at its top.
        std::string name;
        std::string directory;
        /// None where the level sets no limit or its files cannot be read.
        std::optional<std::uint64_t> limit;
        ProcFile usage;
        ProcFile stat;
        bool unreadable = false;
    };

    void recheck();
    void locate(std::string_view cgroups);
    void readLimits();
    /// The mount point, with cgroupRoot for /sys/fs/cgroup.
    std::string mapped(const std::string& mountPoint) const;
    const char* usageFile() const;
    /// The level's free share, or one no smaller than `smallest` where that is
    /// clear at less cost; none when its usage cannot be read.
    std::optional<int> percent(Level& level, int smallest);
    void tell(const std::string& text) const;

    Resource resource_;
    CgroupOptions options_;
    CgroupVersion version_ = CgroupVersion::V2;
    ProcFile cgroups_;
    std::string cgroupsText_;
    std::vector<Level> levels_;
    std::optional<std::chrono::steady_clock::time_point> checked_;
    // What the debug log said last, so that it says each only when it changes.
    std::string place_;
    std::string limits_;
    std::string boundBy_;
};

} // namespace kelvo
