#pragma once

#include <cstdint>

namespace kelvo {

/// Free share of a pool of `size` units when `used` of them are taken, in whole
/// percent rounded down. An empty pool, or one that is taken in full or more,
/// gives 0.
int freePercent(std::uint64_t used, std::uint64_t size);

} // namespace kelvo
