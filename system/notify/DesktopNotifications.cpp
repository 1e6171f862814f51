#include "system/notify/DesktopNotifications.h"

#include "system/notify/NotifyLog.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <limits>

namespace kelvo {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
// Long enough for a server that the bus starts on demand.
constexpr int callTimeoutMs = 5000;
// A Notify stays open until the server answers or leaves the bus: a server that
// answers late has shown the notification, and only its answer gives the id
// that takes it away again.
constexpr int untilAnswered = std::numeric_limits<int>::max();
// "default" is a click on the notification itself; servers show "show" as a button.
const QString defaultAction = QStringLiteral("default");
const QString showAction = QStringLiteral("show");
// The notification protocol's urgency levels: 2 is critical, which servers keep on screen.
constexpr uchar critical = 2;

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(service, objectPath, service, method);
}

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QString appName,
                                           QString desktopEntry, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), appName_(std::move(appName)),
      desktopEntry_(std::move(desktopEntry))
{
    answerLimit_.setSingleShot(true);
    answerLimit_.setInterval(callTimeoutMs);
    connect(&answerLimit_, &QTimer::timeout, this, &DesktopNotifications::overdue);
    // Only from the server: Qt lets through only signals of the name's owner.
    const std::pair<const char*, const char*> signalsOfTheServer[] = {
        {"ActionInvoked", SLOT(actionInvoked(uint, QString))},
        {"NotificationClosed", SLOT(notificationClosed(uint, uint))},
        {"ActivationToken", SLOT(activationToken(uint, QString))},
    };
    QStringList unheard;
    for (const auto& [name, slot] : signalsOfTheServer) {
        if (!bus_.connect(service, objectPath, service, QString::fromLatin1(name), this, slot))
            unheard << QString::fromLatin1(name);
    }
    if (!unheard.isEmpty())
        qCWarning(lcNotify).noquote()
            << "Pegel-Blick hört nicht, was der Benachrichtigungsdienst meldet ("
            << unheard.join(QStringLiteral(", ")) << "):" << bus_.lastError().name();
}

DesktopNotifications::~DesktopNotifications()
{
    // A notification whose action nothing would answer any more goes with the
    // program; sent without waiting for an answer.
    if (id_ != 0) {
        QDBusMessage closing = call(QStringLiteral("CloseNotification"));
        closing << id_;
        bus_.send(closing);
    }
}

void DesktopNotifications::show(const QString& summary, const QString& body)
{
    wanted_ = Text{summary, body};
    if (!pending_)
        send();
}

void DesktopNotifications::withdraw()
{
    wanted_.reset();
    if (!pending_)
        close();
}

void DesktopNotifications::send()
{
    QDBusMessage notify = call(QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), desktopEntry_},
                            {QStringLiteral("urgency"), QVariant::fromValue(critical)}};
    const QStringList actions{defaultAction, QStringLiteral("Anzeigen"), showAction,
                              QStringLiteral("Anzeigen")};
    // Replaces the notification shown, if any; it stays until it is withdrawn.
    notify << appName_ << id_ << desktopEntry_ << wanted_->summary << wanted_->body << actions
           << hints << qint32(0);
    sending_ = *wanted_;
    pending_ = true;
    answerLimit_.start();
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(notify, untilAnswered), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, &DesktopNotifications::answered);
}

void DesktopNotifications::overdue()
{
    failed("gezeigt", QDBusError(QDBusError::NoReply, QStringLiteral("keine Antwort auf Notify")));
}

void DesktopNotifications::answered(QDBusPendingCallWatcher* answer)
{
    answer->deleteLater();
    pending_ = false;
    answerLimit_.stop();
    const QDBusPendingReply<uint> reply = *answer;
    if (reply.isError()) {
        failed("gezeigt", reply.error());
    } else {
        failures_.succeeded();
        if (reply.value() != id_)
            token_.clear();
        id_ = reply.value();
        qCDebug(lcNotify) << "Benachrichtigung" << id_ << "gezeigt:" << sending_.body;
    }
    // What was asked for while the server had yet to answer.
    if (!wanted_)
        close();
    else if (!(*wanted_ == sending_))
        send();
}

void DesktopNotifications::close()
{
    if (id_ == 0)
        return;
    QDBusMessage closing = call(QStringLiteral("CloseNotification"));
    closing << id_;
    qCDebug(lcNotify) << "Benachrichtigung" << id_ << "zurückgenommen";
    id_ = 0;
    token_.clear();
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(closing, callTimeoutMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* closed) {
                closed->deleteLater();
                if (closed->isError())
                    failed("zurückgenommen", closed->error());
                else
                    failures_.succeeded();
            });
}

void DesktopNotifications::failed(const char* what, const QDBusError& error)
{
    qCDebug(lcNotify).noquote() << "Benachrichtigungsdienst:" << error.name() << error.message();
    // Once until a call goes through again: the alarm shows the window all the same.
    if (!failures_.letThrough(error.name().toStdString()))
        return;
    QString reason;
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
        reason = QStringLiteral("kein Benachrichtigungsdienst am Sitzungsbus");
        break;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
        reason = QStringLiteral("der Benachrichtigungsdienst antwortet nicht");
        break;
    default:
        reason = QStringLiteral("der Benachrichtigungsdienst meldet ") + error.name();
        break;
    }
    qCWarning(lcNotify).noquote() << "Der Alarm kann nicht als Benachrichtigung" << what
                                  << "werden:" << reason;
}

void DesktopNotifications::actionInvoked(uint id, const QString& action)
{
    if (id == 0 || id != id_ || (action != defaultAction && action != showAction))
        return;
    qCDebug(lcNotify) << "Benachrichtigung" << id << "gewählt"
                      << (token_.isEmpty() ? "" : "(mit Aktivierungs-Token)");
    emit chosen(token_);
    token_.clear();
}

void DesktopNotifications::notificationClosed(uint id, uint)
{
    if (id == 0 || id != id_)
        return;
    id_ = 0;
    token_.clear();
    // A replacement on its way will be out again: only the last one counts.
    if (!pending_)
        emit gone();
}

void DesktopNotifications::activationToken(uint id, const QString& token)
{
    if (id != 0 && id == id_)
        token_ = token;
}

} // namespace kelvo
