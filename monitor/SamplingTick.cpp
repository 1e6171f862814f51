#include "monitor/SamplingTick.h"

#include "core/ReadingText.h"
#include "monitor/Level.h"
#include "monitor/Tip.h"

namespace kelvo {

void samplingTick(ReadingsSource& source, TickTarget& target, int& lastLevel, std::string& tip)
{
    const int sys = readingValue(source.freeSysRes());
    const int usr = readingValue(source.freeUsrRes());
    const int gdi = readingValue(source.freeGdiRes());

    // The tip takes fresh reads; it may differ from the figures above when a
    // pool moves in between, and that is accepted.
    const std::string sysText = source.freeSysRes();
    const std::string usrText = source.freeUsrRes();
    const std::string gdiText = source.freeGdiRes();
    buildTip(tip, sysText, usrText, gdiText);
    target.setHint(tip);

    if (target.visible())
        target.setMeters(sys, usr, gdi);
    else
        target.alarmCheck(sys);

    const int level = levelOf(sys);
    if (level != lastLevel) {
        lastLevel = level;
        target.showGauge(level);
    }
}

} // namespace kelvo
