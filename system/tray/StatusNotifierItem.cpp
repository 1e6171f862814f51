/*
 * Gives the tray icon a session bus connection of its own and passes nearly all other work to
 * three child objects: the adaptor trays talk to, the registration with the watcher, and the
 * activation tokens. Publishing runs through the registration, which calls back into
 * connectToBus() before it sends anything. The registration reads bus_ by reference, so a
 * connection made or dropped here is seen there at once.
 */
#include "system/tray/StatusNotifierItem.h"

#include "system/tray/ActivationTokenOffers.h"
#include "system/tray/DBusMenu.h"
#include "system/tray/ItemRegistration.h"
#include "system/tray/StatusNotifierItemAdaptor.h"
#include "system/tray/TrayLog.h"

#include <QDBusError>

namespace kelvo {

namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuObjectPath = QStringLiteral("/MenuBar");

// Qt knows each connection of the process by a name of its own.
QString nextConnectionName()
{
    // Counts up because Qt hands back the existing connection when a name is reused: after a
    // withdrawal, kelvo-item-1 is followed by kelvo-item-2.
    static int connections = 0;
    return QStringLiteral("kelvo-item-%1").arg(++connections);
}

} // namespace

StatusNotifierItem::StatusNotifierItem(std::chrono::milliseconds answerLimit, QObject* parent)
    : QObject(parent), adaptor_(new StatusNotifierItemAdaptor(this)),
      registration_(new ItemRegistration(
          bus_, [this] { return connectToBus(); }, itemPath, answerLimit, this)),
      tokens_(new ActivationTokenOffers(bus_, this))
{
    connect(adaptor_, &StatusNotifierItemAdaptor::activated, this, &StatusNotifierItem::activated);
    connect(adaptor_, &StatusNotifierItemAdaptor::menuAsked, this, &StatusNotifierItem::menuAsked);
    connect(adaptor_, &StatusNotifierItemAdaptor::tokenOffered, tokens_,
            &ActivationTokenOffers::offer);
    connect(registration_, &ItemRegistration::changed, this,
            &StatusNotifierItem::registrationChanged);
}

StatusNotifierItem::~StatusNotifierItem()
{
    // Must run here, while bus_ still exists: the child objects outlive this class's members.
    // Listeners may still get registrationChanged() from it.
    withdraw();
}

QString StatusNotifierItem::address() const
{
    // For example ":1.42/StatusNotifierItem"; empty while registering, overdue or refused.
    return registration_->registered() && bus_ ? bus_->baseService() + itemPath : QString();
}

TrayFacts::Item StatusNotifierItem::registration(const QString& watcher) const
{
    return registration_->state(watcher);
}

void StatusNotifierItem::setIcon(const QIcon& icon, const QString& name)
{
    adaptor_->setIcon(icon, name);
}

void StatusNotifierItem::setIconThemePath(const QString& path)
{
    adaptor_->setIconThemePath(path);
}

void StatusNotifierItem::setToolTip(const QString& text)
{
    adaptor_->setToolTip(text);
}

void StatusNotifierItem::setNeedsAttention(bool needed)
{
    adaptor_->setNeedsAttention(needed);
}

DBusMenu& StatusNotifierItem::setMenu(QMenu& menu)
{
    // Call this before the first publish(): the menu object is exported only while a connection is
    // being made.
    dbusMenu_ = new DBusMenu(menu, this);
    adaptor_->setMenuPath(menuObjectPath);
    return *dbusMenu_;
}

bool StatusNotifierItem::connectToBus()
{
    // Kept after a watcher leaves, so the next one meets the same unique name.
    if (bus_)
        return true;
    connectionName_ = nextConnectionName();
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    if (!bus.isConnected()) {
        qCWarning(lcTray).noquote()
            << "Das Symbol bekommt keinen Namen am Sitzungsbus:" << bus.lastError().message();
        QDBusConnection::disconnectFromBus(connectionName_);
        return false;
    }
    // Everything a tray asks for is there before the watcher names the item.
    if (!bus.registerObject(itemPath, adaptor_,
                            QDBusConnection::ExportScriptableSlots |
                                QDBusConnection::ExportScriptableSignals |
                                QDBusConnection::ExportAllProperties))
        qCWarning(lcTray) << "Das Symbol kann sich nicht am Sitzungsbus anmelden:" << itemPath
                          << "ist belegt";
    if (dbusMenu_ != nullptr && !bus.registerObject(menuObjectPath, dbusMenu_,
                                                    QDBusConnection::ExportAllSlots |
                                                        QDBusConnection::ExportScriptableSignals |
                                                        QDBusConnection::ExportAllProperties))
        qCWarning(lcTray) << "Das Menü des Symbols kann sich nicht am Sitzungsbus anmelden:"
                          << menuObjectPath << "ist belegt";
    // Set last, so a filled bus_ means the exports have been attempted; on failure it stays empty
    // and the registration counts as refused.
    bus_ = bus;
    return true;
}

void StatusNotifierItem::publish(const QString& watcher)
{
    registration_->publish(watcher);
}

void StatusNotifierItem::forgetRefusal()
{
    // Emits nothing and sends nothing: the watcher is asked again only at the next publish().
    registration_->forgetRefusal();
}

void StatusNotifierItem::unregistered(const QString& watcher, const QString& id)
{
    // With the unique name ":1.42", both ":1.42/StatusNotifierItem" and
    // ":1.42@/StatusNotifierItem" match. Three drops in a row are each followed by a new attempt
    // after a second; the fourth counts as a refusal.
    registration_->unregistered(watcher, id);
}

void StatusNotifierItem::afterAnswers(const std::function<void()>& action)
{
    tokens_->afterAnswers(action);
}

void StatusNotifierItem::setTokenWanted(const std::function<bool()>& wanted)
{
    tokens_->setWanted(wanted);
}

QString StatusNotifierItem::takeToken()
{
    return tokens_->take();
}

void StatusNotifierItem::withdraw()
{
    // First, so that late answers and pending retries find their attempt outdated.
    forgetWatcher();
    if (bus_) {
        tokens_->drop();
        // Our handle goes before the disconnect, since Qt keeps a connection open while handles to
        // it remain.
        bus_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
    }
}

void StatusNotifierItem::forgetWatcher()
{
    registration_->forgetWatcher();
}

} // namespace kelvo
