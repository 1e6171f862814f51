#pragma once

#include <array>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace kelvo {

/// The client slots of an X display, counted through the X-Resource extension.
///
/// The counts are asked for ahead, two at a time: a read takes the answer to a
/// query sent earlier, and the read that takes the second answer sends the
/// next two. A tick reads twice, so its reads take the counts asked for at the
/// end of the tick before, answered while the program slept. Waiting for a
/// fresh answer instead costs a context switch a read: the server has to run
/// before the reply exists.
class XClientSlots {
public:
    /// `connection` may be null or broken; it is not owned, and replies still
    /// outstanding when it is closed are dropped with it.
    explicit XClientSlots(xcb_connection_t* connection);

    /// Free share of the display's client slots in whole percent; 0 when the
    /// clients cannot be counted.
    int percent();

private:
    static constexpr std::size_t ahead = 2;

    bool canCount();
    void sendQueries();

    xcb_connection_t* connection_;
    bool checked_ = false;
    /// Known once the display has been found able to count its clients.
    std::optional<std::uint32_t> resourceIdMask_;
    /// Sequence numbers of the queries sent ahead; the next read takes
    /// `outstanding_[next_]`.
    std::array<unsigned int, ahead> outstanding_{};
    std::size_t next_ = 0;
};

} // namespace kelvo
