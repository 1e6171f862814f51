/*
 * Derives the server's client limit from its mask, then the share still free.
 */
#include "system/readings/ClientSlots.h"

#include "core/FreePercent.h"

namespace kelvo {

std::uint64_t clientLimit(std::uint32_t resourceIdMask)
{
    // Mask 0x1fffff gives 2^29 / 2^21 = 256; widening before the + 1 keeps a full mask from
    // wrapping to zero.
    return (std::uint64_t{1} << 29) / (std::uint64_t{resourceIdMask} + 1);
}

int freeClientSlots(std::uint64_t clients, std::uint32_t resourceIdMask)
{
    return freePercent(clients, clientLimit(resourceIdMask));
}

} // namespace kelvo
