#pragma once

#include "core/ReadingsSource.h"
#include "platform/readings/MemoryPool.h"
#include "platform/readings/TaskPool.h"
#include "platform/readings/XClientSlots.h"

#include <memory>
#include <string>

namespace kelvo {

/// The readings of a Linux desktop: free memory for the system figure, free
/// task slots for the user figure and free X client slots for the GDI figure.
class LinuxReadings : public ReadingsSource {
public:
    /// Counts X clients on an X connection of its own to `display` ($DISPLAY
    /// when empty). Not the toolkit's connection: its event thread watches that
    /// one and would wake for every reply.
    explicit LinuxReadings(const std::string& display);

    std::string freeSysRes() override;
    std::string freeUsrRes() override;
    std::string freeGdiRes() override;

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };

    MemoryPool memory_;
    TaskPool tasks_;
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    XClientSlots clientSlots_;
};

} // namespace kelvo
