#pragma once

#include "monitor/TrayRoute.h"
#include "system/tray/DBusTrayTypes.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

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
    Q_PROPERTY(QString AttentionIconName READ iconName)
    Q_PROPERTY(kelvo::DBusImageList AttentionIconPixmap READ iconPixmap)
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
    void setTokenWanted(const std::function<bool()>& wanted) { tokenWanted_ = wanted; }
    /// The token taken for the click, once; empty where none was.
    QString takeToken() { return std::exchange(takenToken_, {}); }
    /// "service/path", the address a watcher lists the item under, once it has.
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
    /// A tray offers a token to bring a window to the front with (xdg-activation
    /// on Wayland, a startup notification id on X11), before the click or the
    /// menu entry it comes with. The answer waits a moment: a tray that made the
    /// token for a startup sequence (GNOME's) ends that sequence on a refusal, and
    /// misses it when the refusal comes sooner than its display server has heard
    /// of the sequence, which then lives on for seconds at the shell's cost. Then
    /// the token is taken where the click needs it (see setTokenWanted), else
    /// refused, with an error that lets the tray offer one again next time.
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
    /// The registration went on: answered, overdue, or withdrawn.
    void registrationChanged();

private:
    bool connectToBus();
    void answered(const std::optional<QDBusError>& error);
    void overdue();
    void setState(TrayFacts::Item state);
    void answerToken();
    void refuseToken();
    void runAfterAnswers();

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
    /// How often the watcher dropped the item since it last kept it for a while.
    int drops_ = 0;
    QElapsedTimer registeredFor_;
    QTimer tokenDelay_;
    /// The tray's offer of a token, not answered yet.
    std::optional<QDBusMessage> tokenCall_;
    std::function<bool()> tokenWanted_;
    QString offeredToken_;
    QString takenToken_;
    /// Whether a refusal is on its way out.
    bool refusing_ = false;
    std::vector<std::function<void()>> afterAnswers_;
    QString status_ = QStringLiteral("Active");
};

} // namespace kelvo
