#pragma once

#include "monitor/TrayRoute.h"
#include "system/tray/DBusTrayTypes.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

class QIcon;
class QMenu;

namespace kelvo {

class DBusMenu;

/// The icon as a StatusNotifierItem, for trays that speak D-Bus: its pictures,
/// its tip and its menu (com.canonical.dbusmenu). Published, it has a connection
/// to the session bus of its own, whose unique name no other process can hold,
/// registers with the watcher by its object path there, and tells the tray of
/// every change of picture or tip, and of nothing else; withdrawn, it closes that
/// connection, and every tray drops it.
class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ id)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QDBusObjectPath Menu READ menuPath)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(kelvo::DBusImageList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(kelvo::DBusImageList OverlayIconPixmap READ noPictures)
    Q_PROPERTY(QString AttentionIconName READ noName)
    Q_PROPERTY(kelvo::DBusImageList AttentionIconPixmap READ noPictures)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(kelvo::DBusToolTip ToolTip READ toolTip)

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
    void setMenu(QMenu& menu);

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
    /// "service/path", the address a watcher lists the item under, once it has.
    QString address() const;

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString noName() const { return {}; }
    /// The icon's name, given only along with the theme path it is found in.
    QString iconName() const { return iconThemePath_.isEmpty() ? QString() : iconName_; }
    QString iconThemePath() const { return iconThemePath_; }
    QDBusObjectPath menuPath() const;
    bool itemIsMenu() const { return false; }
    DBusImageList iconPixmap() const { return pictures_; }
    DBusImageList noPictures() const { return {}; }
    DBusToolTip toolTip() const { return {QString(), {}, tip_, QString()}; }

public slots:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);

signals:
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    /// A click on the item (the tray's Activate).
    void activated();
    /// The tray asks for the menu at a place on the screen.
    void menuAsked(QPoint at);
    /// A click on an entry of the menu, once the tray has had its answer.
    void menuClicked(QAction* entry);
    /// The registration went on: answered, overdue, or withdrawn.
    void registrationChanged();

private:
    bool connectToBus();
    void answered(const std::optional<QDBusError>& error);
    void overdue();
    void setState(TrayFacts::Item state);

    std::optional<QDBusConnection> bus_;
    QString connectionName_;
    QTimer answerLimit_;
    DBusMenu* dbusMenu_ = nullptr;
    DBusImageList pictures_;
    QString iconName_;
    QString iconThemePath_;
    QString tip_;
    /// The watcher the item was last sent to, and how that went.
    QString watcher_;
    TrayFacts::Item state_ = TrayFacts::Item::Withdrawn;
    // Answers to a registration that was withdrawn since are dropped.
    quint64 attempt_ = 0;
    /// The watcher whose silence or refusal was last told, so that it is told once.
    QString told_;
};

} // namespace kelvo
