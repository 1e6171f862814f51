#include "system/tray/TrayIcon.h"

#include "monitor/Tip.h"
#include "system/tray/DBusMenu.h"
#include "system/tray/GaugeIcon.h"
#include "system/tray/GaugeIconTheme.h"
#include "system/tray/StatusNotifierItem.h"
#include "system/tray/StatusNotifierWatch.h"
#include "system/tray/XEmbedIcon.h"
#include "system/tray/XEmbedTray.h"

#include <QAction>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QStyleHints>
#include <QtGui/qguiapplication_platform.h>

namespace kelvo {

namespace {

// How long a tray that speaks D-Bus may take to answer before the icon goes on
// without it: long enough for a panel busy at login, short enough that the
// icon is not missing for long where the panel hangs.
constexpr std::chrono::milliseconds answerLimit(3000);

// The key of the gesture rule for a tray's request for the menu.
const char menuRequest = 0;

bool onX11()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The offscreen platform answers as an X11 one but has no connection.
    return x11 != nullptr && x11->connection() != nullptr;
}

} // namespace

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent),
      watch_(new StatusNotifierWatch(QDBusConnection::sessionBus(), answerLimit, this)),
      item_(new StatusNotifierItem(answerLimit, this)),
      doubleClick_(QGuiApplication::styleHints()->mouseDoubleClickInterval())
{
    clock_.start();
    if (onX11()) {
        xembedTray_ = new XEmbedTray(this);
        xembed_ = std::make_unique<XEmbedIcon>(*xembedTray_);
        connect(xembedTray_, &XEmbedTray::changed, this, &TrayIcon::route);
        connect(xembed_.get(), &XEmbedIcon::doubleClicked, this, &TrayIcon::carryOutDefault);
    }
    connect(watch_, &StatusNotifierWatch::changed, this, [this] {
        // A watcher that refused the item may take it now it has changed.
        item_->forgetRefusal();
        route();
    });
    connect(watch_, &StatusNotifierWatch::itemUnregistered, this,
            [this](const QString& id) { item_->unregistered(watch_->watcher(), id); });
    // Queued: the item tells of its registration also while route() registers it.
    connect(item_, &StatusNotifierItem::registrationChanged, this, &TrayIcon::route,
            Qt::QueuedConnection);
    connect(item_, &StatusNotifierItem::activated, this, [this] {
        gesture(menu_,
                [this] { carryOut(menu_, menu_ != nullptr ? menu_->defaultAction() : nullptr); });
    });
    item_->setTokenWanted([this] {
        QAction* entry = waiting_           ? waiting_.data()
                         : menu_ != nullptr ? menu_->defaultAction()
                                            : nullptr;
        return entry != nullptr && entry->isEnabled() && bringsToFront_ && bringsToFront_(entry);
    });
    connect(item_, &StatusNotifierItem::menuAsked, this, [this](QPoint at) {
        gesture(&menuRequest, [this, at] {
            if (menu_ != nullptr)
                menu_->popup(at);
        });
    });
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
        if (xembed_)
            xembed_->setTip(shownTip_);
    }
}

void TrayIcon::setPicture(int level)
{
    const auto& pictures = gaugeIcons();
    if (level == picture_ || level < 0 || level >= static_cast<int>(pictures.size()))
        return;
    picture_ = level;
    // The theme is made whole again, or dropped, before its picture is named.
    if (iconTheme_)
        item_->setIconThemePath(iconTheme_->checkedPath());
    item_->setIcon(pictures[static_cast<size_t>(level)], GaugeIconTheme::iconName(level));
    if (xembed_)
        xembed_->setPicture(pictures[static_cast<size_t>(level)]);
}

void TrayIcon::setPopupMenu(QMenu* menu)
{
    menu_ = menu;
    connect(&item_->setMenu(*menu), &DBusMenu::clicked, this, [this](QAction* entry) {
        // The default entry is what a click on the item carries out: one gesture rule.
        const void* key = entry == menu_->defaultAction() ? static_cast<const void*>(menu_) : entry;
        gesture(key, [this, key, entry] { carryOut(key, entry); });
    });
    if (xembed_)
        xembed_->setMenu(menu);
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

std::optional<bool> TrayIcon::trayPresent() const
{
    if (route_ == TrayRoute::Undecided || (xembedTray_ != nullptr && !xembedTray_->known()))
        return std::nullopt;
    if (xembedTray_ != nullptr && xembedTray_->manager() != 0)
        return true;
    // An answer on its way, the watcher's or the registration's, is not yet a
    // "no": each has its time limit, after which it is one.
    const TrayFacts::Watcher watcher = watch_->state();
    const TrayFacts::Item item = item_->registration(watch_->watcher());
    if (watcher == TrayFacts::Watcher::Asking ||
        (watcher == TrayFacts::Watcher::WithHost &&
         (item == TrayFacts::Item::Withdrawn || item == TrayFacts::Item::Registering)))
        return std::nullopt;
    return watcher == TrayFacts::Watcher::WithHost && item == TrayFacts::Item::Registered;
}

std::string TrayIcon::protocol() const
{
    switch (route_) {
    case TrayRoute::DBus:
        return "dbus";
    case TrayRoute::XEmbed:
        return "xembed";
    case TrayRoute::Undecided:
        break;
    }
    return {};
}

QRect TrayIcon::xembedGeometry() const
{
    return xembed_ ? xembed_->trayGeometry() : QRect();
}

std::string TrayIcon::itemAddress() const
{
    return item_->address().toStdString();
}

void TrayIcon::route()
{
    if (!shown_)
        return;
    const TrayFacts facts{watch_->state(), item_->registration(watch_->watcher()),
                          xembedTray_ != nullptr};
    const TrayDecision decision = decideTray(facts, route_);
    if (decision.publish) {
        if (!iconTheme_)
            iconTheme_ = std::make_unique<GaugeIconTheme>(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        // A tray that takes the item anew reads the theme anew: it must be whole.
        item_->setIconThemePath(iconTheme_->checkedPath());
        item_->publish(watch_->watcher());
    } else if (facts.item != TrayFacts::Item::Withdrawn) {
        // The watcher lists the item (or may): leaving the bus takes it off.
        item_->withdraw();
    } else if (facts.watcher != TrayFacts::Watcher::Asking) {
        // Nothing lists the item; a watcher that takes it later gets it under the
        // same name.
        item_->forgetWatcher();
    }
    route_ = decision.route;
    if (xembed_) {
        if (route_ == TrayRoute::XEmbed)
            xembed_->dock();
        else
            xembed_->undock();
    }
    emit trayChanged();
}

void TrayIcon::gesture(const void* key, const std::function<void()>& action)
{
    auto& debounce = clickDebounces_.try_emplace(key, doubleClick_).first->second;
    if (!debounce.take(std::chrono::milliseconds(clock_.elapsed())))
        return;
    action();
    debounce.carriedOut(std::chrono::milliseconds(clock_.elapsed()));
}

void TrayIcon::carryOut(const void* key, QAction* entry)
{
    // After what the tray is owed: an activation token offered with the click is
    // taken or refused first, and "Ende" would take the refusal with the program.
    waiting_ = entry;
    item_->afterAnswers([this, key, entry = QPointer<QAction>(entry)] {
        waiting_.clear();
        const QString token = item_->takeToken();
        if (!entry || !entry->isEnabled())
            return;
        // Qt's Wayland platform hands this to the compositor when the window next
        // asks to be activated.
        if (!token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        entry->trigger();
        qunsetenv("XDG_ACTIVATION_TOKEN");
        clickDebounces_.at(key).carriedOut(std::chrono::milliseconds(clock_.elapsed()));
    });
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
