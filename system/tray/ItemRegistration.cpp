#include "system/tray/ItemRegistration.h"

#include "system/tray/TrayLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <limits>
#include <utility>

namespace kelvo {

namespace {

// The registration stays open until the watcher answers or leaves the bus; how
// long the tray waits for it before going on without is the time limit's to say.
constexpr int untilAnswered = std::numeric_limits<int>::max();

// A watcher that drops the item is given it again after this pause (GNOME's ends
// what it had built for the item first), up to this many times in a row; an item
// kept this long counts as kept.
constexpr std::chrono::milliseconds registerAgainAfter(1000);
constexpr int dropsInARow = 3;
constexpr std::chrono::milliseconds kept(30000);

// Errors that mean the watcher left the bus, which the watch tells of itself.
bool watcherGone(const QDBusError& error)
{
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::ServiceUnknown ||
           error.type() == QDBusError::Disconnected;
}

} // namespace

ItemRegistration::ItemRegistration(const std::optional<QDBusConnection>& bus,
                                   std::function<bool()> connect, QString itemPath,
                                   std::chrono::milliseconds answerLimit, QObject* parent)
    : QObject(parent), bus_(bus), connect_(std::move(connect)), itemPath_(std::move(itemPath))
{
    answerLimit_.setSingleShot(true);
    answerLimit_.setInterval(answerLimit);
    QObject::connect(&answerLimit_, &QTimer::timeout, this, &ItemRegistration::overdue);
}

TrayFacts::Item ItemRegistration::state(const QString& watcher) const
{
    return watcher == watcher_ ? state_ : TrayFacts::Item::Withdrawn;
}

void ItemRegistration::publish(const QString& watcher)
{
    if (watcher.isEmpty() || (watcher == watcher_ && state_ != TrayFacts::Item::Withdrawn))
        return;
    if (watcher != watcher_)
        drops_ = 0;
    watcher_ = watcher;
    if (!connect_()) {
        setState(TrayFacts::Item::Refused);
        return;
    }
    QDBusMessage registration =
        QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.kde.StatusNotifierWatcher"),
                                       QStringLiteral("RegisterStatusNotifierItem"));
    // By its path: the watcher takes the unique name of the connection it came on.
    registration << itemPath_;
    const quint64 attempt = ++attempt_;
    auto* pending = new QDBusPendingCallWatcher(bus_->asyncCall(registration, untilAnswered), this);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, this,
                     [this, attempt](QDBusPendingCallWatcher* answer) {
                         answer->deleteLater();
                         if (attempt == attempt_)
                             answered(answer->isError() ? std::optional<QDBusError>(answer->error())
                                                        : std::nullopt);
                     });
    answerLimit_.start();
    setState(TrayFacts::Item::Registering);
}

void ItemRegistration::answered(const std::optional<QDBusError>& error)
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

void ItemRegistration::overdue()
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

void ItemRegistration::forgetRefusal()
{
    if (state_ == TrayFacts::Item::Refused)
        state_ = TrayFacts::Item::Withdrawn;
}

void ItemRegistration::unregistered(const QString& watcher, const QString& id)
{
    if (state_ != TrayFacts::Item::Registered || watcher != watcher_ || !bus_)
        return;
    // Watchers list an item as "name/path", GNOME's as "name@path".
    const QString name = bus_->baseService();
    if (id != name + itemPath_ && id != name + QLatin1Char('@') + itemPath_)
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

void ItemRegistration::forgetWatcher()
{
    answerLimit_.stop();
    ++attempt_;
    watcher_.clear();
    setState(TrayFacts::Item::Withdrawn);
}

void ItemRegistration::setState(TrayFacts::Item state)
{
    if (state == state_)
        return;
    state_ = state;
    emit changed();
}

} // namespace kelvo
