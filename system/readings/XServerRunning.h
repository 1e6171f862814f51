#pragma once

#include <string>

namespace kelvo {

/// Whether the X server of `display` runs now, found without connecting to it:
/// some desktops (GNOME, sway) start Xwayland only when a client connects to its
/// display, which a meter must not do. Such a compositor keeps the display for
/// the server by its lock file /tmp/.X<N>-lock, naming itself there; then an X
/// server process for that display (":N" among its arguments) must be found
/// among the processes. A lock file naming an X server, or none at all (a server
/// started with -displayfd keeps none), counts as running, and so does a display
/// on another host; an empty or malformed name does not.
bool xServerRunning(const std::string& display);

} // namespace kelvo
