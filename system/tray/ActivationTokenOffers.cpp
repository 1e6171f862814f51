#include "system/tray/ActivationTokenOffers.h"

#include "system/tray/TrayLog.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <chrono>

namespace kelvo {

namespace {

// How long the answer to an offered activation token waits: the shell's display
// server has heard of the startup sequence by then, and the click or menu entry
// the token came with is in.
constexpr std::chrono::milliseconds answerDelay(100);
// How long the bus itself may take to answer the question that shows a refusal
// has gone out.
constexpr int busAnswerLimit = 1000;

} // namespace

ActivationTokenOffers::ActivationTokenOffers(const std::optional<QDBusConnection>& bus,
                                             QObject* parent)
    : QObject(parent), bus_(bus)
{
    delay_.setSingleShot(true);
    delay_.setInterval(answerDelay);
    connect(&delay_, &QTimer::timeout, this, &ActivationTokenOffers::answer);
}

void ActivationTokenOffers::offer(const QString& token, const QDBusMessage& call)
{
    refuse();
    taken_.clear();
    call_ = call;
    offered_ = token;
    delay_.start();
}

void ActivationTokenOffers::answer()
{
    if (!call_)
        return;
    if (!wanted_ || !wanted_()) {
        refuse();
        return;
    }
    // Taken: the display server ends the startup sequence once the window uses it.
    const QDBusMessage call = *std::exchange(call_, std::nullopt);
    taken_ = std::exchange(offered_, {});
    if (bus_ && !bus_->send(call.createReply()))
        qCDebug(lcTray) << "Die Zusage an den Infobereich geht nicht hinaus:"
                        << bus_->lastError().message();
    runAfterAnswers();
}

void ActivationTokenOffers::refuse()
{
    delay_.stop();
    if (!call_)
        return;
    const QDBusMessage call = *std::exchange(call_, std::nullopt);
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

void ActivationTokenOffers::afterAnswers(const std::function<void()>& action)
{
    afterAnswers_.push_back(action);
    runAfterAnswers();
}

void ActivationTokenOffers::runAfterAnswers()
{
    if (call_ || refusing_)
        return;
    for (const auto& action : std::exchange(afterAnswers_, {}))
        action();
}

void ActivationTokenOffers::drop()
{
    delay_.stop();
    call_.reset();
    taken_.clear();
    refusing_ = false;
    QTimer::singleShot(0, this, &ActivationTokenOffers::runAfterAnswers);
}

} // namespace kelvo
