/*
 * Passes the window's alarms to a DesktopNotifications object and its answers back through the
 * AlarmNotifier interface.
 */
#include "app/DesktopAlarmNotifier.h"

#include "system/notify/DesktopNotifications.h"

namespace kelvo {

DesktopAlarmNotifier::DesktopAlarmNotifier(QDBusConnection bus, QString appName,
                                           QString desktopEntry)
    : notifications_(new DesktopNotifications(std::move(bus), std::move(appName),
                                              std::move(desktopEntry), this))
{
    // Both connections end at members of the base class, so the window can follow an alarm's fate
    // knowing only AlarmNotifier.
    connect(notifications_, &DesktopNotifications::chosen, this, &AlarmNotifier::chosen);
    connect(notifications_, &DesktopNotifications::gone, this, &AlarmNotifier::gone);
}

void DesktopAlarmNotifier::show(const QString& summary, const QString& body)
{
    notifications_->show(summary, body);
}

void DesktopAlarmNotifier::withdraw()
{
    notifications_->withdraw();
}

} // namespace kelvo
