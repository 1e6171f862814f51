#pragma once

#include <cstdint>

namespace kelvo {

/// How many clients an X server takes at once, from the resource id mask of
/// its connection setup: the server splits 29 bits of resource id between
/// the client index and the client's own ids (-maxclients 64 gives 64).
std::uint64_t clientLimit(std::uint32_t resourceIdMask);

/// Free share of the X server's client slots with `clients` connected.
int freeClientSlots(std::uint64_t clients, std::uint32_t resourceIdMask);

} // namespace kelvo
