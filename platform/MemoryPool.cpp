#include "platform/MemoryPool.h"

#include "platform/ProcParsers.h"

#include <utility>

namespace kelvo {

MemoryPool::MemoryPool(std::string meminfoPath) : meminfo_(std::move(meminfoPath)) {}

int MemoryPool::percent()
{
    // /proc/meminfo is about 1.5 KiB; the figures needed stand at its top.
    char buffer[8192];
    return memoryPercent(meminfo_.read(buffer, sizeof buffer));
}

} // namespace kelvo
