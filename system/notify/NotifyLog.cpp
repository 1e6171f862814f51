/*
 * Defines the notification log category; messages below warning are off by default.
 */
#include "system/notify/NotifyLog.h"

namespace kelvo {

Q_LOGGING_CATEGORY(lcNotify, "kelvo.notify", QtWarningMsg)

} // namespace kelvo
