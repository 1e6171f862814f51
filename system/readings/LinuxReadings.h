#pragma once

#include "core/ReadingsSource.h"
#include "system/readings/MemoryPool.h"
#include "system/readings/TaskPool.h"
#include "system/readings/XClientSlots.h"

#include <string>

namespace kelvo {

/// The readings of a Linux desktop: free memory for the system figure, free
/// task slots for the user figure and free X client slots for the GDI figure.
class LinuxReadings : public ReadingsSource {
public:
    /// Counts the X clients of `display` (none when empty) on an X connection of
    /// its own, not the toolkit's: its event thread watches that one and would
    /// wake for every reply. `serverRunning` as for XClientSlots.
    LinuxReadings(const std::string& display, XClientSlots::ServerCheck serverRunning);

    std::string freeSysRes() override;
    std::string freeUsrRes() override;
    std::string freeGdiRes() override;

private:
    MemoryPool memory_;
    TaskPool tasks_;
    XClientSlots clientSlots_;
};

} // namespace kelvo
