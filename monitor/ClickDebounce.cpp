#include "monitor/ClickDebounce.h"

namespace kelvo {

// Dropped calls do not move taken_, so steady clicking still gets through.
bool ClickDebounce::take(std::chrono::milliseconds now)
{
    if (taken_ && now - *taken_ < interval_)
        return false;
    taken_ = now;
    return true;
}

} // namespace kelvo
