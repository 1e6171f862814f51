#include "system/tray/StatusNotifierItem.h"

#include "system/tray/DBusMenu.h"
#include "system/tray/TrayLog.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <limits>
#include <utility>

namespace kelvo {

namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuObjectPath = QStringLiteral("/MenuBar");
// The registration stays open until the watcher answers or leaves the bus; how
// long the tray waits for it before going on without is the time limit's to say.
constexpr int untilAnswered = std::numeric_limits<int>::max();

// A watcher that drops the item is given it again after this pause (GNOME's ends
// what it had built for the item first), up to this many times in a row; an item
// kept this long counts as kept.
constexpr std::chrono::milliseconds registerAgainAfter(1000);
constexpr int dropsInARow = 3;
constexpr std::chrono::milliseconds kept(30000);
// How long the answer to an offered activation token waits: the shell's display
// server has heard of the startup sequence by then, and the click or menu entry
// the token came with is in.
constexpr std::chrono::milliseconds tokenAnswerDelay(100);
// How long the bus itself may take to answer the question that shows a refusal
// has gone out.
constexpr int busAnswerLimit = 1000;

// Qt knows each connection of the process by a name of its own.
QString nextConnectionName()
{
    static int connections = 0;
    return QStringLiteral("kelvo-item-%1").arg(++connections);
}

// Errors that mean the watcher left the bus, which the watch tells of itself.
bool watcherGone(const QDBusError& error)
{
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::ServiceUnknown ||
           error.type() == QDBusError::Disconnected;
}

} // namespace

StatusNotifierItem::StatusNotifierItem(std::chrono::milliseconds answerLimit, QObject* parent)
    : QObject(parent)
{
    registerDBusTrayTypes();
    answerLimit_.setSingleShot(true);
    answerLimit_.setInterval(answerLimit);
    connect(&answerLimit_, &QTimer::timeout, this, &StatusNotifierItem::overdue);
    tokenDelay_.setSingleShot(true);
    tokenDelay_.setInterval(tokenAnswerDelay);
    connect(&tokenDelay_, &QTimer::timeout, this, &StatusNotifierItem::answerToken);
}

StatusNotifierItem::~StatusNotifierItem()
{
    withdraw();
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
    return state_ == TrayFacts::Item::Registered && bus_ ? bus_->baseService() + itemPath
                                                         : QString();
}

TrayFacts::Item StatusNotifierItem::registration(const QString& watcher) const
{
    return watcher == watcher_ ? state_ : TrayFacts::Item::Withdrawn;
}

void StatusNotifierItem::setIcon(const QIcon& icon, const QString& name)
{
    pictures_ = dbusImages(icon);
    iconName_ = name;
    if (bus_) {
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
    if (bus_)
        emit NewToolTip();
}

void StatusNotifierItem::setNeedsAttention(bool needed)
{
    const QString status = needed ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
    if (status == status_)
        return;
    status_ = status;
    if (!bus_)
        return;
    // A tray keeps what it read of the attention picture: it gets the one of now
    // before it turns to it.
    if (needed)
        emit NewAttentionIcon();
    emit NewStatus(status_);
}

DBusMenu& StatusNotifierItem::setMenu(QMenu& menu)
{
    dbusMenu_ = new DBusMenu(menu, this);
    return *dbusMenu_;
}

bool StatusNotifierItem::connectToBus()
{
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
    if (!bus.registerObject(itemPath, this,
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
    bus_ = bus;
    return true;
}

void StatusNotifierItem::publish(const QString& watcher)
{
    if (watcher.isEmpty() || (watcher == watcher_ && state_ != TrayFacts::Item::Withdrawn))
        return;
    if (watcher != watcher_)
        drops_ = 0;
    watcher_ = watcher;
    if (!connectToBus()) {
        setState(TrayFacts::Item::Refused);
        return;
    }
    QDBusMessage registration =
        QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.kde.StatusNotifierWatcher"),
                                       QStringLiteral("RegisterStatusNotifierItem"));
    // By its path: the watcher takes the unique name of the connection it came on.
    registration << itemPath;
    const quint64 attempt = ++attempt_;
    auto* pending = new QDBusPendingCallWatcher(bus_->asyncCall(registration, untilAnswered), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, attempt](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                if (attempt == attempt_)
                    answered(answer->isError() ? std::optional<QDBusError>(answer->error())
                                               : std::nullopt);
            });
    answerLimit_.start();
    setState(TrayFacts::Item::Registering);
}

void StatusNotifierItem::answered(const std::optional<QDBusError>& error)
{
    answerLimit_.stop();
    if (!error) {
        registeredFor_.start();
        setState(TrayFacts::Item::Registered);
        return;
    }
    if (watcherGone(*error)) {
        qCDebug(lcTray).noquote() << "Der Infobereich ist fort:" << error->message();
    } else if (told_ != watcher_) {
        told_ = watcher_;
        qCWarning(lcTray).noquote()
            << "Der D-Bus-Infobereich nimmt das Symbol nicht an:" << error->message();
    }
    setState(TrayFacts::Item::Refused);
}

void StatusNotifierItem::overdue()
{
    if (state_ != TrayFacts::Item::Registering)
        return;
    if (told_ != watcher_) {
        told_ = watcher_;
        qCWarning(lcTray) << "Der D-Bus-Infobereich antwortet nicht auf die Anmeldung des Symbols; "
                             "bis er antwortet, geht das Symbol in den XEmbed-Infobereich, wo es "
                             "einen gibt";
    }
    setState(TrayFacts::Item::Overdue);
}

void StatusNotifierItem::forgetRefusal()
{
    if (state_ == TrayFacts::Item::Refused)
        state_ = TrayFacts::Item::Withdrawn;
}

void StatusNotifierItem::unregistered(const QString& watcher, const QString& id)
{
    if (state_ != TrayFacts::Item::Registered || watcher != watcher_ || !bus_)
        return;
    // Watchers list an item as "name/path", GNOME's as "name@path".
    const QString name = bus_->baseService();
    if (id != name + itemPath && id != name + QLatin1Char('@') + itemPath)
        return;
    if (registeredFor_.elapsed() >= kept.count())
        drops_ = 0;
    if (++drops_ > dropsInARow) {
        qCWarning(lcTray) << "Der D-Bus-Infobereich nimmt das Symbol immer wieder heraus; es geht "
                             "in den XEmbed-Infobereich, wo es einen gibt, bis sich der "
                             "D-Bus-Infobereich ändert";
        setState(TrayFacts::Item::Refused);
        return;
    }
    qCDebug(lcTray) << "Der D-Bus-Infobereich hat das Symbol herausgenommen; es meldet sich neu an";
    QTimer::singleShot(registerAgainAfter, this, [this, watcher, attempt = attempt_] {
        if (attempt != attempt_ || state_ != TrayFacts::Item::Registered || watcher != watcher_)
            return;
        state_ = TrayFacts::Item::Withdrawn;
        publish(watcher);
    });
}

void StatusNotifierItem::ProvideXdgActivationToken(const QString& token, const QDBusMessage& call)
{
    call.setDelayedReply(true);
    // One offer at a time; an older one is refused at once.
    refuseToken();
    takenToken_.clear();
    tokenCall_ = call;
    offeredToken_ = token;
    tokenDelay_.start();
}

void StatusNotifierItem::answerToken()
{
    if (!tokenCall_)
        return;
    if (!tokenWanted_ || !tokenWanted_()) {
        refuseToken();
        return;
    }
    // Taken: the display server ends the startup sequence once the window uses it.
    const QDBusMessage call = *std::exchange(tokenCall_, std::nullopt);
    takenToken_ = std::exchange(offeredToken_, {});
    if (bus_ && !bus_->send(call.createReply()))
        qCDebug(lcTray) << "Die Zusage an den Infobereich geht nicht hinaus:"
                        << bus_->lastError().message();
    runAfterAnswers();
}

void StatusNotifierItem::refuseToken()
{
    tokenDelay_.stop();
    if (!tokenCall_)
        return;
    const QDBusMessage call = *std::exchange(tokenCall_, std::nullopt);
    if (!bus_) {
        runAfterAnswers();
        return;
    }
    // Not "unknown method": GNOME's tray would offer no token again, not even for
    // a click that needs one.
    const QDBusMessage refusal = call.createErrorReply(
        QDBusError::Failed, QStringLiteral("Dieser Klick holt kein Fenster nach vorn"));
    if (!bus_->send(refusal)) {
        qCDebug(lcTray) << "Die Absage an den Infobereich geht nicht hinaus:"
                        << bus_->lastError().message();
        runAfterAnswers();
        return;
    }
    // Messages on one connection go out in their order: once the bus has answered
    // a question sent after the refusal, the refusal is on its way to the tray.
    refusing_ = true;
    const QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    auto* pending = new QDBusPendingCallWatcher(bus_->asyncCall(question, busAnswerLimit), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                refusing_ = false;
                runAfterAnswers();
            });
}

void StatusNotifierItem::afterAnswers(const std::function<void()>& action)
{
    afterAnswers_.push_back(action);
    runAfterAnswers();
}

void StatusNotifierItem::runAfterAnswers()
{
    if (tokenCall_ || refusing_)
        return;
    for (const auto& action : std::exchange(afterAnswers_, {}))
        action();
}

void StatusNotifierItem::withdraw()
{
    forgetWatcher();
    if (bus_) {
        // What the item owed the trays goes with its connection.
        tokenDelay_.stop();
        tokenCall_.reset();
        takenToken_.clear();
        refusing_ = false;
        bus_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
        QTimer::singleShot(0, this, &StatusNotifierItem::runAfterAnswers);
    }
}

void StatusNotifierItem::forgetWatcher()
{
    answerLimit_.stop();
    ++attempt_;
    watcher_.clear();
    setState(TrayFacts::Item::Withdrawn);
}

void StatusNotifierItem::setState(TrayFacts::Item state)
{
    if (state == state_)
        return;
    state_ = state;
    emit registrationChanged();
}

void StatusNotifierItem::Activate(int, int)
{
    emit activated();
}

void StatusNotifierItem::ContextMenu(int x, int y)
{
    emit menuAsked(QPoint(x, y));
}

} // namespace kelvo
