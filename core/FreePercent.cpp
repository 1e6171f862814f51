#include "core/FreePercent.h"

#include <limits>

namespace kelvo {

int freePercent(std::uint64_t used, std::uint64_t size)
{
    if (size == 0 || used >= size)
        return 0;
    const std::uint64_t free = size - used;
    // Only pools beyond 10^17 units would overflow; for them the coarser
    // division may come out one higher.
    if (free > std::numeric_limits<std::uint64_t>::max() / 100)
        return static_cast<int>(free / (size / 100));
    return static_cast<int>(free * 100 / size);
}

} // namespace kelvo
