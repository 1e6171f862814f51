#pragma once

#include "monitor/TrayRoute.h"

#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QIcon;
class QMenu;

namespace kelvo {

class ActivationTokenOffers;
class DBusMenu;
class ItemRegistration;
class StatusNotifierItemAdaptor;

/// The icon as a StatusNotifierItem, for trays that speak D-Bus: its pictures,
/// its tip and its menu (com.canonical.dbusmenu). Published, it has a connection
/// to the session bus of its own, whose unique name no other process can hold,
/// registers with the watcher by its object path there, and tells the tray of
/// every change of picture or tip, and of nothing else; withdrawn, it closes that
/// connection, and every tray drops it. What the trays see of it is its
/// adaptor's; the registration and the answers to activation tokens are parts
/// of their own.
class StatusNotifierItem : public QObject {
    Q_OBJECT

public:
    /// answerLimit: how long the watcher may take to answer the registration
    /// before the item counts as overdue (the answer may still come).
    explicit StatusNotifierItem(std::chrono::milliseconds answerLimit, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    /// The picture: by name in the theme path, where a tray looks there, and
    /// as pixmaps drawn from the icon for trays that do not.
    void setIcon(const QIcon& icon, const QString& name);
    void setIconThemePath(const QString& path);
    void setToolTip(const QString& text);
    /// The menu as the trays see it; its clicks are told by the object returned.
    DBusMenu& setMenu(QMenu& menu);
    /// "NeedsAttention" while true, else "Active": trays show such an item
    /// prominently, some with its attention picture, which is the gauge as well.
    void setNeedsAttention(bool needed);

    /// Registers with the watcher of that unique name, unless the item has been
    /// sent to it already.
    void publish(const QString& watcher);
    /// Leaves the bus, and with it every tray.
    void withdraw();
    /// The watcher left the bus: the item stays on it, under the same name, for
    /// the next watcher.
    void forgetWatcher();
    /// Where the registration with the watcher of that unique name stands.
    TrayFacts::Item registration(const QString& watcher) const;
    /// Lets a watcher that refused the item be asked again.
    void forgetRefusal();
    /// The watcher of that unique name says it dropped the item of this id: the
    /// item registers again a moment later, unless the watcher drops it every time.
    void unregistered(const QString& watcher, const QString& id);
    /// Runs action once every answer the item still owes a tray has gone out.
    void afterAnswers(const std::function<void()>& action);
    /// Asked when a token offered is answered: whether the click it came with
    /// brings a window to the front, which the token lets it do.
    void setTokenWanted(const std::function<bool()>& wanted);
    /// The token taken for the click, once; empty where none was.
    QString takeToken();
    /// "service/path", the address a watcher lists the item under, once it has.
    QString address() const;

signals:
    /// A click on the item (the tray's Activate).
    void activated();
    /// The tray asks for the menu at a place on the screen.
    void menuAsked(QPoint at);
    /// The registration went on: answered, overdue, or withdrawn.
    void registrationChanged();

private:
    bool connectToBus();

    std::optional<QDBusConnection> bus_;
    QString connectionName_;
    StatusNotifierItemAdaptor* adaptor_;
    ItemRegistration* registration_;
    ActivationTokenOffers* tokens_;
    DBusMenu* dbusMenu_ = nullptr;
};

} // namespace kelvo
