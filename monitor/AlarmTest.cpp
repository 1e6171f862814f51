/*
 * Walks the thresholds from the last row to the first; those of one decade share a flag, so a
 * reading of 12 against 15 and 18 calls show once.
 */
#include "monitor/AlarmTest.h"

namespace kelvo {

void alarmTest(int reading, const ThresholdList& thresholds, AlarmFlags& flags,
               const std::function<void()>& show)
{
    for (std::size_t row = thresholds.size(); row-- > 0;) {
        const int threshold = thresholds.number(row);
        const int decade = decadeOf(threshold);
        if (reading < threshold) {
            if (!flags.test(decade)) {
                flags.set(decade);
                show();
            }
        } else {
            flags.clear(decade);
        }
    }
}

} // namespace kelvo
