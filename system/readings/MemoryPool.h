#pragma once

#include "system/readings/ProcFile.h"

#include <string>

namespace kelvo {

/// The memory available for starting new work, read from /proc/meminfo.
class MemoryPool {
public:
    explicit MemoryPool(std::string meminfoPath = "/proc/meminfo");

    /// Free share in whole percent; 0 when the file cannot be read.
    int percent();

private:
    ProcFile meminfo_;
};

} // namespace kelvo
