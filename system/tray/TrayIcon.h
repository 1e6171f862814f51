#pragma once

#include "monitor/ActivationGate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSystemTrayIcon>
#include <memory>
#include <string>

class QMenu;

namespace kelvo {

class GaugeIconTheme;
class StatusNotifierItem;
class StatusNotifierWatch;

/// The notification-area icon: one of the eleven gauge pictures, a tip and a
/// menu. It goes to a tray that speaks D-Bus (a StatusNotifierItem) whenever
/// one is there, and to the XEmbed tray otherwise, moving over when trays come,
/// go or change; a restarted tray of either kind gets it again. On XEmbed a
/// double-click carries out the menu's default item; over D-Bus, which has no
/// double-click, each click or double-click does, once. Nothing is sent to the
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
    /// Whether the icon asks for the user's attention (an alarm lasts); only a
    /// tray that speaks D-Bus is told.
    void setAttention(bool attention);
    bool attention() const { return attention_; }
    /// Puts the icon into the notification area.
    void show();

    /// Whether a tray that speaks D-Bus is there to show the icon.
    bool dbusTrayPresent() const;
    /// "dbus" or "xembed", the protocol that carries the icon; empty until known.
    std::string protocol() const;
    /// Where an XEmbed tray shows the icon; empty while none does.
    QRect xembedGeometry() const;
    /// "service/path" of the item once a D-Bus tray's watcher has taken it.
    std::string itemAddress() const;

signals:
    /// A tray came, went or took the icon.
    void trayChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void route();
    void showOverXEmbed();
    void activatedOverXEmbed(QSystemTrayIcon::ActivationReason reason);
    void activatedOverDBus();
    void carryOutDefault();

    StatusNotifierWatch* watch_;
    StatusNotifierItem* item_;
    std::unique_ptr<QSystemTrayIcon> xembed_;
    /// Written when the icon first goes over D-Bus.
    std::unique_ptr<GaugeIconTheme> iconTheme_;
    bool xembedPossible_;
    bool shown_ = false;
    bool viaDBus_ = false;
    ActivationGate gate_;
    QElapsedTimer clock_;
    QMenu* menu_ = nullptr;
    std::string hint_;
    QString shownTip_;
    int picture_ = -1;
    bool attention_ = false;
    QPoint tipAt_;
};

} // namespace kelvo
