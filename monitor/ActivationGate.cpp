/*
 * A refused call leaves taken_ alone, so it does not prolong the interval.
 */
#include "monitor/ActivationGate.h"

namespace kelvo {

bool ActivationGate::take(std::chrono::milliseconds now)
{
    if (taken_ && now - *taken_ < interval_)
        return false;
    taken_ = now;
    return true;
}

} // namespace kelvo
