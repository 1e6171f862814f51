#include "system/readings/MemoryPool.h"

#include "core/ProcParsers.h"

#include <utility>

namespace kelvo {

MemoryPool::MemoryPool(std::string meminfoPath, CgroupOptions cgroups)
    : meminfo_(std::move(meminfoPath)), cgroups_(CgroupLimits::Resource::Memory, std::move(cgroups))
{}

int MemoryPool::percent()
{
    // The figures needed are the first five lines of /proc/meminfo (the first
    // four before MemAvailable came): the rest of its 1.5 KiB, some 50 lines,
    // would only be parsed to be thrown away, every tick.
    char buffer[512];
    return cgroups_.bound(memoryPercent(meminfo_.read(buffer, sizeof buffer)));
}

} // namespace kelvo
