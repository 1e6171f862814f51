#pragma once

#include "core/ReadingsSource.h"
#include "platform/readings/MemoryPool.h"
#include "platform/readings/TaskPool.h"
#include "platform/readings/XClientSlots.h"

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
