#include "system/tray/StatusNotifierItem.h"

#include "system/tray/DBusMenu.h"
#include "system/tray/TrayLog.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QMenu>

namespace kelvo {

namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuObjectPath = QStringLiteral("/MenuBar");

// Each item of the process takes a bus name of its own, as the protocol asks.
QString nextServiceName()
{
    static int items = 0;
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++items);
}

} // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), service_(nextServiceName())
{
    registerDBusTrayTypes();
    if (bus_.isConnected() && !bus_.registerObject(itemPath, this,
                                                   QDBusConnection::ExportScriptableSlots |
                                                       QDBusConnection::ExportScriptableSignals |
                                                       QDBusConnection::ExportAllProperties))
        qCWarning(lcTray) << "Das Symbol kann sich nicht am Sitzungsbus anmelden:" << itemPath
                          << "ist belegt";
}

StatusNotifierItem::~StatusNotifierItem()
{
    withdraw();
    bus_.unregisterObject(itemPath);
    if (dbusMenu_ != nullptr)
        bus_.unregisterObject(menuObjectPath);
}

QString StatusNotifierItem::id() const
{
    return QCoreApplication::applicationName();
}

QDBusObjectPath StatusNotifierItem::menuPath() const
{
    return QDBusObjectPath(dbusMenu_ != nullptr ? menuObjectPath : QStringLiteral("/"));
}

QString StatusNotifierItem::address() const
{
    return registeredWith_.isEmpty() ? QString() : service_ + itemPath;
}

void StatusNotifierItem::setIcon(const QIcon& icon, const QString& name)
{
    pictures_ = dbusImages(icon);
    iconName_ = name;
    if (published_) {
        emit NewIcon();
        if (needsAttention())
            emit NewAttentionIcon();
    }
}

void StatusNotifierItem::setIconThemePath(const QString& path)
{
    iconThemePath_ = path;
}

void StatusNotifierItem::setToolTip(const QString& text)
{
    tip_ = text;
    if (published_)
        emit NewToolTip();
}

void StatusNotifierItem::setNeedsAttention(bool needed)
{
    const QString status = needed ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
    if (status == status_)
        return;
    status_ = status;
    if (!published_)
        return;
    // A tray keeps what it read of the attention picture: it gets the one of now
    // before it turns to it.
    if (needed)
        emit NewAttentionIcon();
    emit NewStatus(status_);
}

void StatusNotifierItem::setMenu(QMenu& menu)
{
    menu_ = &menu;
    dbusMenu_ = new DBusMenu(menu, this);
    if (bus_.isConnected() && !bus_.registerObject(menuObjectPath, dbusMenu_,
                                                   QDBusConnection::ExportAllSlots |
                                                       QDBusConnection::ExportAllProperties))
        qCWarning(lcTray) << "Das Menü des Symbols kann sich nicht am Sitzungsbus anmelden:"
                          << menuObjectPath << "ist belegt";
}

void StatusNotifierItem::publish(const QString& watcher)
{
    if (!published_) {
        published_ = bus_.registerService(service_);
        if (!published_)
            qCWarning(lcTray).noquote()
                << "Der Busname" << service_ << "ist nicht zu haben:" << bus_.lastError().message();
    }
    if (watcher.isEmpty() && !registeredWith_.isEmpty()) {
        registeredWith_.clear();
        emit registrationChanged();
    }
    if (!published_ || watcher.isEmpty())
        return;
    QDBusMessage registration =
        QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.kde.StatusNotifierWatcher"),
                                       QStringLiteral("RegisterStatusNotifierItem"));
    registration << service_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(registration), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, watcher](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                if (answer->isError()) {
                    qCWarning(lcTray).noquote() << "Der Infobereich nimmt das Symbol nicht an:"
                                                << answer->error().message();
                } else if (published_) {
                    registeredWith_ = watcher;
                    emit registrationChanged();
                }
            });
}

void StatusNotifierItem::withdraw()
{
    if (!published_)
        return;
    bus_.unregisterService(service_);
    published_ = false;
    registeredWith_.clear();
    emit registrationChanged();
}

void StatusNotifierItem::Activate(int, int)
{
    emit activated();
}

void StatusNotifierItem::ContextMenu(int x, int y)
{
    if (menu_ != nullptr)
        menu_->popup(QPoint(x, y));
}

} // namespace kelvo
