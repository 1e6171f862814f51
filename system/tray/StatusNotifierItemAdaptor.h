#pragma once

#include "system/tray/DBusTrayTypes.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QPoint>
#include <QString>

class QIcon;

namespace kelvo {

/// The item as trays see it on the bus (org.kde.StatusNotifierItem): what it
/// shows, the signals that tell of a change to it, and the calls a tray makes,
/// which it hands on. Registered as the object at the item's path; it knows
/// nothing of the watcher or the connection it is registered on.
class StatusNotifierItemAdaptor : public QObject {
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
    explicit StatusNotifierItemAdaptor(QObject* parent = nullptr);

    /// The picture: by name in the theme path, where a tray looks there, and
    /// as pixmaps drawn from the icon for trays that do not.
    void setIcon(const QIcon& icon, const QString& name);
    void setIconThemePath(const QString& path) { iconThemePath_ = path; }
    void setToolTip(const QString& text);
    /// The object path of the menu; "/" while there is none.
    void setMenuPath(const QString& path) { menuPath_ = path; }
    /// "NeedsAttention" while true, else "Active": trays show such an item
    /// prominently, some with its attention picture, which is the gauge as well.
    void setNeedsAttention(bool needed);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString status() const { return status_; }
    bool needsAttention() const { return status_ != QLatin1String("Active"); }
    int windowId() const { return 0; }
    QString noName() const { return {}; }
    /// The icon's name, given only along with the theme path it is found in.
    QString iconName() const { return iconThemePath_.isEmpty() ? QString() : iconName_; }
    QString iconThemePath() const { return iconThemePath_; }
    QDBusObjectPath menuPath() const { return QDBusObjectPath(menuPath_); }
    bool itemIsMenu() const { return false; }
    DBusImageList iconPixmap() const { return pictures_; }
    DBusImageList noPictures() const { return {}; }
    DBusToolTip toolTip() const { return {QString(), {}, tip_, QString()}; }

public slots:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    /// A tray offers a token to bring a window to the front with (xdg-activation
    /// on Wayland, a startup notification id on X11), before the click or the
    /// menu entry it comes with. The answer is left to the receiver of
    /// tokenOffered, which must give one.
    Q_SCRIPTABLE void ProvideXdgActivationToken(const QString& token, const QDBusMessage& call);

signals:
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewAttentionIcon();
    Q_SCRIPTABLE void NewStatus(const QString& status);
    /// A click on the item (the tray's Activate).
    void activated();
    /// The tray asks for the menu at a place on the screen.
    void menuAsked(QPoint at);
    /// A token offered with call, whose answer is yet to be given.
    void tokenOffered(const QString& token, const QDBusMessage& call);

private:
    DBusImageList pictures_;
    QString iconName_;
    QString iconThemePath_;
    QString tip_;
    QString menuPath_ = QStringLiteral("/");
    QString status_ = QStringLiteral("Active");
};

} // namespace kelvo
