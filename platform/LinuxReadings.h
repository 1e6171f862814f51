#pragma once

#include "platform/MemoryPool.h"
#include "platform/ReadingsSource.h"
#include "platform/TaskPool.h"
#include "platform/XClientSlots.h"

#include <string>

namespace kelvo {

/// The readings of a Linux desktop: free memory for the system figure, free
/// task slots for the user figure and free X client slots for the GDI figure.
class LinuxReadings : public ReadingsSource {
public:
    /// Counts X clients on an X connection of its own, to the display the
    /// application runs on, else to $DISPLAY. Not the toolkit's connection: its
    /// event thread watches that one and would wake for every reply.
    LinuxReadings();
    ~LinuxReadings() override;
    LinuxReadings(const LinuxReadings&) = delete;
    LinuxReadings& operator=(const LinuxReadings&) = delete;

    std::string freeSysRes() override;
    std::string freeUsrRes() override;
    std::string freeGdiRes() override;

private:
    MemoryPool memory_;
    TaskPool tasks_;
    xcb_connection_t* connection_;
    XClientSlots clientSlots_;
};

} // namespace kelvo
