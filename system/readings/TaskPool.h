#pragma once

#include "system/readings/ProcFile.h"

#include <string>

namespace kelvo {

/// The kernel's task table: the tasks in /proc/loadavg against the smaller of
/// the thread and process id limits.
class TaskPool {
public:
    explicit TaskPool(std::string loadavgPath = "/proc/loadavg",
                      std::string threadsMaxPath = "/proc/sys/kernel/threads-max",
                      std::string pidMaxPath = "/proc/sys/kernel/pid_max");

    /// Free share in whole percent; 0 when a file cannot be read.
    int percent();

private:
    ProcFile loadavg_;
    ProcFile threadsMax_;
    ProcFile pidMax_;
};

} // namespace kelvo
