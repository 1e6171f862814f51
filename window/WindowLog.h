#pragma once

#include <QLoggingCategory>

namespace kelvo {

/// The window's log (kelvo.window): where it was put on the screen, and how an
/// alarm reached the user.
Q_DECLARE_LOGGING_CATEGORY(lcWindow)

} // namespace kelvo
