/*
 * failing_ is kept beside last_ because a failure's text may be empty.
 */
#include "monitor/RepeatGate.h"

namespace kelvo {

bool RepeatGate::letThrough(const std::string& failure)
{
    if (failing_ && failure == last_)
        return false;
    failing_ = true;
    last_ = failure;
    return true;
}

} // namespace kelvo
