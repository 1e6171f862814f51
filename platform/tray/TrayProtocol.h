#pragma once

namespace kelvo {

/// Whether Qt shows tray icons through the D-Bus StatusNotifierItem protocol
/// rather than by XEmbed. Qt takes the D-Bus road when, at its first tray icon, a
/// StatusNotifierWatcher on the session bus reports a registered host (a tray
/// that shows the items), and keeps to it for the life of the process; so does
/// this answer, asked the same way when first called.
bool trayIconsUseDBus();

} // namespace kelvo
