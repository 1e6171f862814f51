#pragma once

#include "system/readings/CgroupLimits.h"
#include "system/readings/ProcFile.h"

#include <string>

namespace kelvo {

/// The memory available for starting new work: the machine's, read from
/// /proc/meminfo, or what the tightest memory limit of this process's cgroups
/// leaves where that is less.
class MemoryPool {
public:
    explicit MemoryPool(std::string meminfoPath = "/proc/meminfo", CgroupOptions cgroups = {});

    /// Free share in whole percent; 0 when /proc/meminfo cannot be read.
    int percent();

private:
    ProcFile meminfo_;
    CgroupLimits cgroups_;
};

} // namespace kelvo
