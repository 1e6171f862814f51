#pragma once

#include "window/AlarmNotifier.h"

#include <QDBusConnection>

namespace kelvo {

class DesktopNotifications;

/// The window's alarm notifier on a desktop's notification server.
class DesktopAlarmNotifier : public AlarmNotifier {
    Q_OBJECT

public:
    /// desktopEntry names the program's desktop entry (and icon).
    DesktopAlarmNotifier(QDBusConnection bus, QString appName, QString desktopEntry);

    void show(const QString& summary, const QString& body) override;
    void withdraw() override;

private:
    DesktopNotifications* notifications_;
};

} // namespace kelvo
