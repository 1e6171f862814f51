#include "system/tray/TrayIcon.h"

#include "monitor/Tip.h"
#include "system/tray/GaugeIcon.h"
#include "system/tray/GaugeIconTheme.h"
#include "system/tray/StatusNotifierItem.h"
#include "system/tray/StatusNotifierWatch.h"

#include <QAction>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QStyleHints>
#include <QToolTip>
#include <QtGui/qguiapplication_platform.h>

namespace kelvo {

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent), watch_(new StatusNotifierWatch(QDBusConnection::sessionBus(), this)),
      item_(new StatusNotifierItem(QDBusConnection::sessionBus(), this)),
      xembedPossible_(qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr),
      gate_(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()))
{
    clock_.start();
    connect(watch_, &StatusNotifierWatch::changed, this, &TrayIcon::route);
    connect(item_, &StatusNotifierItem::registrationChanged, this, &TrayIcon::trayChanged);
    connect(item_, &StatusNotifierItem::activated, this, &TrayIcon::activatedOverDBus);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setHint(const std::string& hint)
{
    if (hint == hint_)
        return;
    const bool shownChanged = shownTip(hint) != shownTip(hint_);
    hint_ = hint;
    if (shownChanged) {
        const auto shown = shownTip(hint_);
        shownTip_ = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
        item_->setToolTip(shownTip_);
        if (xembed_) {
            // A tip already on screen keeps its text; it is given the new one in place.
            if (QToolTip::isVisible() && QToolTip::text() == xembed_->toolTip())
                QToolTip::showText(tipAt_, shownTip_);
            xembed_->setToolTip(shownTip_);
        }
    }
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    // On an XEmbed tray the icon's tip is opened where this event says.
    if (watched == xembed_.get() && event->type() == QEvent::ToolTip)
        tipAt_ = static_cast<QHelpEvent*>(event)->globalPos();
    return QObject::eventFilter(watched, event);
}

void TrayIcon::setPicture(int level)
{
    const auto& pictures = gaugeIcons();
    if (level == picture_ || level < 0 || level >= static_cast<int>(pictures.size()))
        return;
    picture_ = level;
    item_->setIcon(pictures[static_cast<size_t>(level)], GaugeIconTheme::iconName(level));
    if (xembed_)
        xembed_->setIcon(pictures[static_cast<size_t>(level)]);
}

void TrayIcon::setPopupMenu(QMenu* menu)
{
    menu_ = menu;
    item_->setMenu(*menu);
    if (xembed_)
        xembed_->setContextMenu(menu);
}

void TrayIcon::setAttention(bool attention)
{
    attention_ = attention;
    item_->setNeedsAttention(attention);
}

void TrayIcon::show()
{
    shown_ = true;
    route();
}

bool TrayIcon::dbusTrayPresent() const
{
    return watch_->hostPresent();
}

std::string TrayIcon::protocol() const
{
    if (!shown_ || !watch_->known())
        return {};
    return viaDBus_ ? "dbus" : "xembed";
}

QRect TrayIcon::xembedGeometry() const
{
    return xembed_ && xembed_->isVisible() ? xembed_->geometry() : QRect();
}

std::string TrayIcon::itemAddress() const
{
    return item_->address().toStdString();
}

void TrayIcon::route()
{
    if (!shown_ || !watch_->known())
        return;
    bool viaDBus = watch_->hostPresent() || !xembedPossible_;
    // Qt decides once, at its first tray icon, whether its icons go over D-Bus
    // (when a tray that speaks it is there) and keeps to that. Its icon is made
    // for XEmbed only, so it is made only when the watcher, asked right then,
    // has no tray either; Qt's look comes a moment later.
    if (!viaDBus && !xembed_)
        viaDBus = watch_->askHostNow();
    viaDBus_ = viaDBus;
    if (viaDBus) {
        if (!iconTheme_) {
            iconTheme_ = std::make_unique<GaugeIconTheme>(qEnvironmentVariable("XDG_RUNTIME_DIR"));
            item_->setIconThemePath(iconTheme_->path());
        }
        if (xembed_)
            xembed_->hide();
        if (!item_->published() || item_->registeredWith() != watch_->watcher())
            item_->publish(watch_->watcher());
    } else {
        item_->withdraw();
        showOverXEmbed();
    }
    emit trayChanged();
}

void TrayIcon::showOverXEmbed()
{
    if (!xembed_) {
        xembed_ = std::make_unique<QSystemTrayIcon>();
        if (picture_ >= 0)
            xembed_->setIcon(gaugeIcons()[static_cast<size_t>(picture_)]);
        xembed_->setToolTip(shownTip_);
        xembed_->setContextMenu(menu_);
        connect(xembed_.get(), &QSystemTrayIcon::activated, this, &TrayIcon::activatedOverXEmbed);
        xembed_->installEventFilter(this);
    }
    xembed_->show();
}

void TrayIcon::activatedOverXEmbed(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        carryOutDefault();
}

void TrayIcon::activatedOverDBus()
{
    if (!gate_.take(std::chrono::milliseconds(clock_.elapsed())))
        return;
    carryOutDefault();
    gate_.carriedOut(std::chrono::milliseconds(clock_.elapsed()));
}

void TrayIcon::carryOutDefault()
{
    if (menu_ == nullptr)
        return;
    QAction* item = menu_->defaultAction();
    if (item != nullptr && item->isEnabled())
        item->trigger();
}

} // namespace kelvo
