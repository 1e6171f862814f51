#pragma once

#include <QLoggingCategory>

namespace kelvo {

/// The notification-area icon's log (kelvo.tray): whether a tray is there, and
/// what a tray or the session bus refused.
Q_DECLARE_LOGGING_CATEGORY(lcTray)

} // namespace kelvo
