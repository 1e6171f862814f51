#pragma once

#include "system/readings/CgroupLimits.h"
#include "system/readings/ProcFile.h"

#include <string>

namespace kelvo {

/// Room for new tasks: the kernel's task table (the tasks in /proc/loadavg
/// against the smaller of the thread and process id limits), or the tightest
/// task limit of this process's cgroups where that leaves less.
class TaskPool {
public:
    explicit TaskPool(std::string loadavgPath = "/proc/loadavg",
                      std::string threadsMaxPath = "/proc/sys/kernel/threads-max",
                      std::string pidMaxPath = "/proc/sys/kernel/pid_max",
                      CgroupOptions cgroups = {});

    /// Free share in whole percent; 0 when a file of the kernel's cannot be read.
    int percent();

private:
    ProcFile loadavg_;
    ProcFile threadsMax_;
    ProcFile pidMax_;
    CgroupLimits cgroups_;
};

} // namespace kelvo
