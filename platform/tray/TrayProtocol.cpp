/*
 * Asks the session bus whether a tray host is registered and keeps the first answer for the life
 * of the process.
 */
#include "platform/tray/TrayProtocol.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QString>

namespace kelvo {

bool trayIconsUseDBus()
{
    static const bool viaDBus = [] {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
        QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
        // Without a watcher the interface is invalid; an unreadable property converts to false.
        return host.isValid() && host.property("IsStatusNotifierHostRegistered").toBool();
    }();
    return viaDBus;
}

} // namespace kelvo
