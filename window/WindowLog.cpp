/*
 * Defines the window's log category, with warnings and above enabled by default.
 */
#include "window/WindowLog.h"

namespace kelvo {

Q_LOGGING_CATEGORY(lcWindow, "kelvo.window", QtWarningMsg)

} // namespace kelvo
