#include "monitor/AlarmCheck.h"

#include <optional>

namespace kelvo {

void alarmCheck(int reading, const ThresholdList& thresholds, AlarmFlags& flags,
                const std::function<void(int threshold)>& show)
{
    // A threshold met again right after itself (a duplicate) finds its flag as it
    // left it and changes nothing, so it is passed over.
    std::optional<int> previous;
    for (std::size_t row = thresholds.size(); row-- > 0;) {
        const int threshold = thresholds.number(row);
        if (threshold == previous)
            continue;
        previous = threshold;
        const int decade = decadeOf(threshold);
        if (reading < threshold) {
            if (!flags.test(decade)) {
                flags.set(decade);
                show(threshold);
            }
        } else {
            flags.clear(decade);
        }
    }
}

} // namespace kelvo
