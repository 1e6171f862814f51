#pragma once

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace kelvo {

/// The client slots of an X display, counted through the X-Resource extension.
class XClientSlots {
public:
    /// `connection` may be null or broken; it is not owned.
    explicit XClientSlots(xcb_connection_t* connection);

    /// Free share of the display's client slots in whole percent; 0 when the
    /// clients cannot be counted.
    int percent();

private:
    bool canCount();

    xcb_connection_t* connection_;
    bool checked_ = false;
    /// Known once the display has been found able to count its clients.
    std::optional<std::uint32_t> resourceIdMask_;
};

} // namespace kelvo
