#pragma once

#include <QLoggingCategory>

namespace kelvo {

/// The alarm's notification log (kelvo.notify): what was shown, replaced and
/// withdrawn, and what the notification server refused or left unanswered.
Q_DECLARE_LOGGING_CATEGORY(lcNotify)

} // namespace kelvo
