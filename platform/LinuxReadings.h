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
    /// Counts X clients on the application's own X connection; where the
    /// application does not run on X, on a connection of its own to $DISPLAY.
    LinuxReadings();
    ~LinuxReadings() override;
    LinuxReadings(const LinuxReadings&) = delete;
    LinuxReadings& operator=(const LinuxReadings&) = delete;

    std::string freeSysRes() override;
    std::string freeUsrRes() override;
    std::string freeGdiRes() override;

private:
    /// Shares `shared` when there is one, else connects to $DISPLAY.
    explicit LinuxReadings(xcb_connection_t* shared);

    MemoryPool memory_;
    TaskPool tasks_;
    xcb_connection_t* ownConnection_ = nullptr;
    XClientSlots clientSlots_;
};

} // namespace kelvo
