#include "system/tray/StatusNotifierWatch.h"

#include "system/tray/TrayLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <limits>

namespace kelvo {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
// The question stays open until the watcher answers or leaves the bus; how long
// the program waits for it before going on without is the time limit's to say.
constexpr int untilAnswered = std::numeric_limits<int>::max();

} // namespace

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection bus, std::chrono::milliseconds answerLimit,
                                         QObject* parent)
    : QObject(parent), bus_(std::move(bus)),
      owners_(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange)
{
    answerLimit_.setSingleShot(true);
    answerLimit_.setInterval(answerLimit);
    connect(&answerLimit_, &QTimer::timeout, this, &StatusNotifierWatch::overdue);
    if (!bus_.isConnected()) {
        qCDebug(lcTray) << "Kein Sitzungsbus:" << bus_.lastError().message();
        lost_ = true;
        state_ = TrayFacts::Watcher::None;
        return;
    }
    connect(&owners_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &StatusNotifierWatch::ownerChanged);
    const bool following = bus_.connect(watcherService, watcherPath, watcherService,
                                        QStringLiteral("StatusNotifierHostRegistered"), this,
                                        SLOT(hostRegistered())) &&
                           bus_.connect(watcherService, watcherPath, watcherService,
                                        QStringLiteral("StatusNotifierHostUnregistered"), this,
                                        SLOT(hostUnregistered())) &&
                           bus_.connect(watcherService, watcherPath, watcherService,
                                        QStringLiteral("StatusNotifierItemUnregistered"), this,
                                        SIGNAL(itemUnregistered(QString))) &&
                           // The bus daemon killed says nothing; the connection itself tells.
                           bus_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                                        QStringLiteral("org.freedesktop.DBus.Local"),
                                        QStringLiteral("Disconnected"), this, SLOT(busLost()));
    if (!following)
        qCWarning(lcTray).noquote() << "Der Infobereich am Sitzungsbus ist nicht zu verfolgen:"
                                    << bus_.lastError().message();
    ask();
}

void StatusNotifierWatch::set(TrayFacts::Watcher state, const QString& watcher)
{
    if (state == state_ && watcher == watcher_)
        return;
    state_ = state;
    watcher_ = watcher;
    emit changed();
}

void StatusNotifierWatch::ask()
{
    // The watcher is asked by its unique name, the one the item registers with:
    // an answer does not say who sent it on every Qt (6.8 leaves it empty).
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    question << watcherService;
    const quint64 asked = ++asked_;
    answered_ = false;
    answerLimit_.start();
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(question, untilAnswered), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, asked](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                if (asked != asked_ || lost_)
                    return;
                const QDBusMessage owner = answer->reply();
                if (owner.type() == QDBusMessage::ReplyMessage && !owner.arguments().isEmpty())
                    askForHost(owner.arguments().constFirst().toString(), asked);
                else
                    take(owner, QString());
            });
}

void StatusNotifierWatch::askForHost(const QString& watcher, quint64 asked)
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        watcher, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    question << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(question, untilAnswered), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, asked, watcher](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                if (asked == asked_ && !lost_)
                    take(answer->reply(), watcher);
            });
}

void StatusNotifierWatch::take(const QDBusMessage& reply, const QString& watcher)
{
    answered_ = true;
    answerLimit_.stop();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // No owner of the name, or it left without an answer; the owner's
        // change, if any, comes as a signal of its own.
        qCDebug(lcTray) << "Kein StatusNotifierWatcher:" << reply.errorMessage();
        set(TrayFacts::Watcher::None, QString());
        return;
    }
    const bool host = !reply.arguments().isEmpty() &&
                      reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    set(host ? TrayFacts::Watcher::WithHost : TrayFacts::Watcher::WithoutHost, watcher);
}

void StatusNotifierWatch::overdue()
{
    // Also a question asked again while a tray shows the icon: a host that left
    // may have been the last.
    if (answered_ || lost_ || state_ == TrayFacts::Watcher::Silent)
        return;
    qCWarning(lcTray) << "Der D-Bus-Infobereich (org.kde.StatusNotifierWatcher) antwortet nicht; "
                         "bis er antwortet, geht das Symbol in den XEmbed-Infobereich, wo es "
                         "einen gibt";
    set(TrayFacts::Watcher::Silent, QString());
}

void StatusNotifierWatch::ownerChanged(const QString&, const QString&, const QString& newOwner)
{
    if (lost_)
        return;
    if (newOwner.isEmpty()) {
        ++asked_;
        answered_ = true;
        answerLimit_.stop();
        set(TrayFacts::Watcher::None, QString());
        return;
    }
    // A new or restarted watcher: whether it has a host yet is asked first.
    set(TrayFacts::Watcher::Asking, QString());
    ask();
}

void StatusNotifierWatch::hostRegistered()
{
    if (state_ == TrayFacts::Watcher::WithoutHost)
        set(TrayFacts::Watcher::WithHost, watcher_);
}

void StatusNotifierWatch::hostUnregistered()
{
    // Another host may still be there.
    if (!lost_)
        ask();
}

void StatusNotifierWatch::busLost()
{
    if (lost_)
        return;
    lost_ = true;
    ++asked_;
    answerLimit_.stop();
    qCWarning(lcTray) << "Die Verbindung zum Sitzungsbus ist abgerissen; das Symbol geht in den "
                         "XEmbed-Infobereich, wo es einen gibt";
    set(TrayFacts::Watcher::None, QString());
}

} // namespace kelvo
