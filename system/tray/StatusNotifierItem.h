#pragma once

#include "system/tray/DBusTrayTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

class QIcon;
class QMenu;

namespace kelvo {

class DBusMenu;

/// The icon as a StatusNotifierItem, for trays that speak D-Bus: its pictures,
/// its tip and its menu (com.canonical.dbusmenu), under a bus name of its own.
/// Published, it tells the tray of every change of picture or tip, and of
/// nothing else; withdrawn, it gives the name up, and the tray drops it.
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
    Q_PROPERTY(QString AttentionIconName READ iconName)
    Q_PROPERTY(kelvo::DBusImageList AttentionIconPixmap READ iconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(kelvo::DBusToolTip ToolTip READ toolTip)

public:
    explicit StatusNotifierItem(QDBusConnection bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    /// The picture: by name in the theme path, where a tray looks there, and
    /// as pixmaps drawn from the icon for trays that do not.
    void setIcon(const QIcon& icon, const QString& name);
    void setIconThemePath(const QString& path);
    void setToolTip(const QString& text);
    void setMenu(QMenu& menu);
    /// "NeedsAttention" while true, else "Active": trays show such an item
    /// prominently, some with its attention picture, which is the gauge as well.
    void setNeedsAttention(bool needed);

    /// Takes the bus name and registers with the watcher of that unique name
    /// (none: there is no watcher to register with).
    void publish(const QString& watcher);
    /// Gives the bus name up.
    void withdraw();
    bool published() const { return published_; }
    /// The watcher the item is registered with; empty until it has answered.
    const QString& registeredWith() const { return registeredWith_; }
    /// "service/path", the address a watcher lists the item under.
    QString address() const;

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString status() const { return status_; }
    bool needsAttention() const { return status_ != QLatin1String("Active"); }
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
    Q_SCRIPTABLE void NewAttentionIcon();
    Q_SCRIPTABLE void NewStatus(const QString& status);
    /// A click on the item (the tray's Activate).
    void activated();
    /// The watcher took the item, or the item was withdrawn.
    void registrationChanged();

private:
    QDBusConnection bus_;
    QString service_;
    QMenu* menu_ = nullptr;
    DBusMenu* dbusMenu_ = nullptr;
    DBusImageList pictures_;
    QString iconName_;
    QString iconThemePath_;
    QString tip_;
    QString status_ = QStringLiteral("Active");
    bool published_ = false;
    QString registeredWith_;
};

} // namespace kelvo
