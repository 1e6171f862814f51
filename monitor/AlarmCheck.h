#pragma once

#include "alarmlist/ThresholdList.h"
#include "monitor/AlarmFlags.h"

#include <functional>

namespace kelvo {

/// Decade of a threshold: its value div 10, rounded toward zero.
constexpr int decadeOf(int threshold)
{
    return threshold / 10;
}

/// Called with each hidden tick's system reading. Goes through the thresholds
/// from the last to the first: a reading below a threshold whose decade flag is
/// clear sets the flag and calls show with the threshold; a reading at or above a
/// threshold clears its decade's flag. An entry that is not a whole number throws
/// the conversion error and ends the check there.
void alarmCheck(int reading, const ThresholdList& thresholds, AlarmFlags& flags,
                const std::function<void(int threshold)>& show);

} // namespace kelvo
