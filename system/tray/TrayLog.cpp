/*
 * Defines the tray's log category; debug and info lines stay off by default.
 */
#include "system/tray/TrayLog.h"

namespace kelvo {

Q_LOGGING_CATEGORY(lcTray, "kelvo.tray", QtWarningMsg)

} // namespace kelvo
