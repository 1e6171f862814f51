#include "monitor/AlarmTest.h"

#include "alarmlist/IntegerConversion.h"

namespace kelvo {

void alarmTest(int reading, const ThresholdEntries& entries, AlarmFlags& flags,
               const std::function<void()>& show)
{
    for (int i = entries.count() - 1; i >= 0; --i) {
        const int threshold = strToInt(entries.text(i));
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
