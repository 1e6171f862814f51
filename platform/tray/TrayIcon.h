#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <string>

class QMenu;

namespace kelvo {

/// The notification-area icon: one of the eleven gauge pictures, a tip and a
/// menu whose default item a double-click carries out (a click, where the tray
/// speaks the D-Bus StatusNotifierItem protocol, which has no double-click).
/// Nothing is sent to the tray when a picture or tip is set to what it already
/// shows.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(QObject* parent = nullptr);

    /// The tip; the tray shows the part before '|', at most 63 characters.
    void setHint(const std::string& hint);
    const std::string& hint() const { return hint_; }
    /// Shows the gauge picture of a level 0..10.
    void setPicture(int level);
    int picture() const { return picture_; }
    void setPopupMenu(QMenu* menu);
    /// Puts the icon into the notification area.
    void show();

    QSystemTrayIcon& systemTrayIcon() { return tray_; }

private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon tray_;
    QMenu* menu_ = nullptr;
    std::string hint_;
    int picture_ = -1;
    bool viaDBus_ = false;
};

} // namespace kelvo
