#pragma once

#include "core/ReadingsSource.h"

#include <string>

namespace kelvo {

/// What the once-a-second tick works on: the tray icon, the window's meters and
/// the alarm check.
class TickTarget {
public:
    virtual ~TickTarget() = default;
    /// The tray icon's tip; the same text comes again every tick while nothing
    /// changes.
    virtual void setHint(const std::string& tip) = 0;
    /// Whether the window is shown.
    virtual bool visible() const = 0;
    /// Feeds the three meters (only while the window is shown).
    virtual void setMeters(int sys, int usr, int gdi) = 0;
    /// The alarm check for the system reading (only while the window is hidden).
    virtual void alarmCheck(int sys) = 0;
    /// Puts the gauge picture of a level 0..10 into the tray.
    virtual void showGauge(int level) = 0;
};

/// One tick: three reads for the figures, three more for the tip, then either the
/// meters or the alarm check, and last the gauge picture when the system figure has
/// moved into another tenth. An exception from the alarm check leaves the rest of
/// the tick undone, the gauge step included. The tip is built in `tip`, kept by
/// the caller so that a tick in which nothing changes allocates nothing.
void samplingTick(ReadingsSource& source, TickTarget& target, int& lastLevel, std::string& tip);

} // namespace kelvo
