#pragma once

#include <chrono>
#include <optional>

namespace kelvo {

/// Makes one toggle of a user's gesture on a D-Bus tray icon. The protocol has
/// no double-click: a tray sends Activate for every click (xfce, MATE: one a
/// click, Plasma: two for a double-click) or for every press (waybar: three for
/// a double-click). A call that comes within the double-click interval after
/// the one that was taken belongs to the same gesture and is dropped.
class ClickDebounce {
public:
    explicit ClickDebounce(std::chrono::milliseconds doubleClickInterval)
        : interval_(doubleClickInterval)
    {}

    /// Whether an Activate that arrives at now (a monotonic clock) is carried out.
    bool take(std::chrono::milliseconds now);
    /// The call taken has been carried out at now. The interval counts from here:
    /// the rest of the gesture waits while it is carried out (the window shown,
    /// slowly on a busy machine) and must still be dropped when it comes in.
    void carriedOut(std::chrono::milliseconds now) { taken_ = now; }

private:
    std::chrono::milliseconds interval_;
    std::optional<std::chrono::milliseconds> taken_;
};

} // namespace kelvo
