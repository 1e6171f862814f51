#include "system/tray/StatusNotifierWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace kelvo {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)),
      owners_(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange)
{
    if (!bus_.isConnected()) {
        known_ = true;
        return;
    }
    connect(&owners_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &StatusNotifierWatch::ownerChanged);
    bus_.connect(watcherService, watcherPath, watcherService,
                 QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
    bus_.connect(watcherService, watcherPath, watcherService,
                 QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(hostUnregistered()));
    ask();
}

QDBusMessage StatusNotifierWatch::hostQuestion() const
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    question << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    return question;
}

bool StatusNotifierWatch::take(const QDBusMessage& reply)
{
    const QString watcher =
        reply.type() == QDBusMessage::ReplyMessage ? reply.service() : QString();
    const bool host = !watcher.isEmpty() && !reply.arguments().isEmpty() &&
                      reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    const bool changed = !known_ || watcher != watcher_ || host != host_;
    known_ = true;
    watcher_ = watcher;
    host_ = host;
    return changed;
}

void StatusNotifierWatch::ask()
{
    const quint64 question = ++asked_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(hostQuestion()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                if (question == asked_ && take(answer->reply()))
                    emit changed();
            });
}

bool StatusNotifierWatch::askHostNow()
{
    if (!bus_.isConnected())
        return false;
    ++asked_;
    take(bus_.call(hostQuestion(), QDBus::Block, 1000));
    return host_;
}

void StatusNotifierWatch::ownerChanged(const QString&, const QString&, const QString& newOwner)
{
    if (!newOwner.isEmpty()) {
        // A new or restarted watcher: whether it has a host yet is asked first.
        ask();
        return;
    }
    ++asked_;
    if (take(QDBusMessage()))
        emit changed();
}

void StatusNotifierWatch::hostRegistered()
{
    if (!host_ && !watcher_.isEmpty()) {
        host_ = true;
        emit changed();
    }
}

void StatusNotifierWatch::hostUnregistered()
{
    // Another host may still be there.
    ask();
}

} // namespace kelvo
