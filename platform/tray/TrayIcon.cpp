#include "platform/tray/TrayIcon.h"

#include "monitor/Tip.h"
#include "platform/tray/GaugeIcon.h"
#include "platform/tray/TrayProtocol.h"

#include <QAction>
#include <QMenu>

namespace kelvo {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), tray_(this)
{
    connect(&tray_, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
    // Asked now, while Qt makes the same choice for this icon.
    viaDBus_ = trayIconsUseDBus();
}

void TrayIcon::setHint(const std::string& hint)
{
    if (hint == hint_)
        return;
    const bool shownChanged = shownTip(hint) != shownTip(hint_);
    hint_ = hint;
    if (shownChanged) {
        const auto shown = shownTip(hint_);
        tray_.setToolTip(QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
    }
}

void TrayIcon::setPicture(int level)
{
    const auto& pictures = gaugeIcons();
    if (level == picture_ || level < 0 || level >= static_cast<int>(pictures.size()))
        return;
    picture_ = level;
    tray_.setIcon(pictures[static_cast<size_t>(level)]);
}

void TrayIcon::setPopupMenu(QMenu* menu)
{
    menu_ = menu;
    tray_.setContextMenu(menu);
}

void TrayIcon::show()
{
    tray_.show();
}

void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a double-click does something: it carries out the menu's default item.
    // The D-Bus protocol has no double-click: the tray sends its click on the item
    // as Activate, which arrives as a Trigger and stands for it.
    const auto carryOut = viaDBus_ ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick;
    if (reason != carryOut || menu_ == nullptr)
        return;
    QAction* item = menu_->defaultAction();
    if (item != nullptr && item->isEnabled())
        item->trigger();
}

} // namespace kelvo
