#pragma once

namespace kelvo {

/// Whether an XEmbed notification area runs on the program's X display: some
/// client owns the tray manager selection _NET_SYSTEM_TRAY_S<n> of one of its
/// screens. False where the program does not run on X11.
bool xembedTrayPresent();

} // namespace kelvo
