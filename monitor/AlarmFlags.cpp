/*
 * Keeps the decades in a sorted vector without duplicates, which the binary searches rely on.
 */
#include "monitor/AlarmFlags.h"

#include <algorithm>

namespace kelvo {

bool AlarmFlags::test(int decade) const
{
    return std::binary_search(set_.begin(), set_.end(), decade);
}

void AlarmFlags::set(int decade)
{
    // lower_bound gives the place that keeps the order: 3 goes between 2 and 5.
    const auto at = std::lower_bound(set_.begin(), set_.end(), decade);
    if (at == set_.end() || *at != decade)
        set_.insert(at, decade);
}

void AlarmFlags::clear(int decade)
{
    const auto at = std::lower_bound(set_.begin(), set_.end(), decade);
    if (at != set_.end() && *at == decade)
        set_.erase(at);
}

} // namespace kelvo
