#pragma once

#include <functional>
#include <string>

class QAction;
class QMenu;

namespace kelvo {

/// The window's icon in the notification area, as the window sees it: what it
/// shows there and the menu it offers. The icon itself, and how it reaches a
/// tray, is none of the window's business.
class TrayView {
public:
    virtual ~TrayView() = default;
    /// Shows the gauge picture of a level 0..10.
    virtual void setPicture(int level) = 0;
    /// The tip; the tray shows the part before '|'.
    virtual void setHint(const std::string& hint) = 0;
    /// Whether the icon asks for the user's attention: an alarm lasts.
    virtual void setAttention(bool attention) = 0;
    /// The icon's menu. bringsToFront says whether carrying out an entry now
    /// brings the window to the front: such an entry takes the activation token a
    /// tray offers with it, which lets the window take the focus.
    virtual void setMenu(QMenu* menu, std::function<bool(const QAction* entry)> bringsToFront) = 0;
    /// Puts the icon into the notification area.
    virtual void show() = 0;
};

} // namespace kelvo
