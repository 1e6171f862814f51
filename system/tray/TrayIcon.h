#pragma once

#include "monitor/ClickDebounce.h"
#include "monitor/TrayRoute.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QMenu;

namespace kelvo {

class GaugeIconTheme;
class StatusNotifierItem;
class StatusNotifierWatch;
class XEmbedIcon;
class XEmbedTray;

/// The notification-area icon: one of the eleven gauge pictures, a tip and a
/// menu. It goes to a tray that speaks D-Bus (a StatusNotifierItem) once that
/// tray has taken it, and to the XEmbed tray otherwise, moving over when trays
/// come, go, change or stop answering; a restarted tray of either kind gets it
/// again. Nothing here waits for a tray or the bus. On XEmbed a double-click
/// carries out the menu's default item; over D-Bus, which has no double-click,
/// each click or double-click does, once, and each menu entry or menu request
/// counts no more often than a user's clicks could come. Nothing is sent to the
/// tray when a picture or tip is set to what it already shows.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    /// The tip; the tray shows the part before '|', at most 63 characters.
    void setHint(const std::string& hint);
    const std::string& hint() const { return hint_; }
    /// Shows the gauge picture of a level 0..10.
    void setPicture(int level);
    int picture() const { return picture_; }
    void setPopupMenu(QMenu* menu);
    /// Whether carrying out a menu entry now brings a window to the front. Such
    /// an entry, chosen or carried out by a click on the icon, gets the activation
    /// token a tray offers with it, which lets the window take the focus; any other
    /// refuses it, so that the tray does not wait for a window that never comes.
    void setBringsToFront(const std::function<bool(const QAction* entry)>& test)
    {
        bringsToFront_ = test;
    }
    /// Whether the icon asks for the user's attention (an alarm lasts); only a
    /// tray that speaks D-Bus is told.
    void setAttention(bool attention);
    bool attention() const { return attention_; }
    /// Puts the icon into the notification area.
    void show();

    /// Whether a tray is there to show the icon; nothing while that is not known yet.
    std::optional<bool> trayPresent() const;
    /// "dbus" or "xembed", the protocol that carries the icon; empty until known.
    std::string protocol() const;
    /// Where an XEmbed tray shows the icon; empty while none does.
    QRect xembedGeometry() const;
    /// "service/path" of the item once a D-Bus tray's watcher has taken it.
    std::string itemAddress() const;

signals:
    /// A tray came, went or took the icon.
    void trayChanged();

private:
    void route();
    /// Runs action for a gesture of the user's over D-Bus, unless it belongs to
    /// the last gesture on the same thing (key).
    void gesture(const void* key, const std::function<void()>& action);
    void carryOutDefault();
    /// Carries out a menu entry for a gesture (key) over D-Bus.
    void carryOut(const void* key, QAction* entry);

    StatusNotifierWatch* watch_;
    StatusNotifierItem* item_;
    /// Both only where the program runs on X11.
    XEmbedTray* xembedTray_ = nullptr;
    std::unique_ptr<XEmbedIcon> xembed_;
    /// Written when the icon first goes over D-Bus.
    std::unique_ptr<GaugeIconTheme> iconTheme_;
    bool shown_ = false;
    TrayRoute route_ = TrayRoute::Undecided;
    std::chrono::milliseconds doubleClick_;
    std::map<const void*, ClickDebounce> clickDebounces_;
    QElapsedTimer clock_;
    QMenu* menu_ = nullptr;
    std::function<bool(const QAction*)> bringsToFront_;
    /// The entry a gesture carries out once the tray has its answers.
    QPointer<QAction> waiting_;
    std::string hint_;
    QString shownTip_;
    int picture_ = -1;
    bool attention_ = false;
};

} // namespace kelvo
