#include "PrivateBus.h"
#include "system/notify/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

// The alarm's notification against a notification server of the tests' own on a
// private session bus: what it is sent, what it answers, and one that is
// missing, slow or failing.
namespace kelvo {
namespace {

constexpr int wait = 20000; // ms: generous for a busy machine

const QString summary = QStringLiteral("Pegel-Blick: System-Ressourcen knapp");

// Warnings of the notifications' log while a test runs.
QStringList warnings;
void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && context.category == QLatin1String("kelvo.notify"))
        warnings << message;
}

/// A field of a call the server took, as text, so that a failure reads well.
std::string field(const QJsonObject& call, const char* name)
{
    const QJsonValue value = call[QLatin1String(name)];
    if (value.isString())
        return value.toString().toStdString();
    if (value.isDouble())
        return std::to_string(value.toInteger());
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
}

class Notifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        warnings.clear();
        previousHandler = qInstallMessageHandler(keepWarnings);
        ASSERT_TRUE(bus.start(wait)) << "dbus-daemon did not start";
        address = bus.address();
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("notifications-test")));
        ASSERT_TRUE(connection->isConnected());
    }
    void TearDown() override
    {
        QLoggingCategory::setFilterRules(QString());
        notifications.reset();
        connection.reset();
        if (server.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(server.processId()), SIGCONT);
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications-test"));
        server.terminate();
        server.waitForFinished(wait);
        qInstallMessageHandler(previousHandler);
    }

    /// The server, with its options; once it owns its name, the notifier.
    void startServer(const QStringList& options = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        server.setProcessEnvironment(env);
        server.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{QStringLiteral(KELVO_NOTIFICATION_SERVER)} + options);
        ASSERT_TRUE(QTest::qWaitFor([this] { return server.canReadLine(); }, wait))
            << "the notification server did not start";
        ASSERT_EQ(server.readLine().trimmed(), "ready");
    }
    void makeNotifier()
    {
        notifications = std::make_unique<DesktopNotifications>(
            *connection, QStringLiteral("Pegel-Blick"), QStringLiteral("de.quorvel.kelvo"));
    }
    /// The next call the server took, as JSON.
    QJsonObject nextCall()
    {
        while (!server.canReadLine()) {
            if (!QTest::qWaitFor([this] { return server.canReadLine(); }, wait)) {
                ADD_FAILURE() << "no call reached the server";
                return {};
            }
        }
        const QByteArray line = server.readLine();
        const QJsonDocument call = QJsonDocument::fromJson(line);
        if (!call.isObject())
            ADD_FAILURE() << "not a call: " << line.toStdString();
        return call.object();
    }
    /// What a user does with a notification, through the server.
    void user(const char* method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("de.quorvel.kelvo.Test"), QString::fromLatin1(method));
        call.setArguments(arguments);
        const QDBusMessage answer = connection->call(call);
        ASSERT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
    }
    /// A call answered by the server (or the bus), on a connection: what was
    /// sent on that connection before it has been through the bus, and what the
    /// server did before answering has reached the notifier.
    void roundTrip(QDBusConnection& on,
                   const QString& service = QStringLiteral("org.freedesktop.Notifications"))
    {
        const bool bus = service == QLatin1String("org.freedesktop.DBus");
        const QDBusMessage answer = on.call(QDBusMessage::createMethodCall(
            service,
            bus ? QStringLiteral("/org/freedesktop/DBus")
                : QStringLiteral("/org/freedesktop/Notifications"),
            service, bus ? QStringLiteral("GetId") : QStringLiteral("GetCapabilities")));
        ASSERT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
        QCoreApplication::processEvents();
    }
    bool idBecomes(uint id)
    {
        return QTest::qWaitFor([&] { return notifications->id() == id; }, wait);
    }

    QtMessageHandler previousHandler = nullptr;
    test::PrivateBus bus;
    QProcess server;
    QString address;
    std::unique_ptr<QDBusConnection> connection;
    std::unique_ptr<DesktopNotifications> notifications;
};

TEST_F(Notifications, OneShownThenReplacedThenWithdrawn)
{
    startServer();
    makeNotifier();
    notifications->show(summary, QStringLiteral("Nur noch 45 % frei (Alarmschwelle 50 %)"));
    QJsonObject call = nextCall();
    EXPECT_EQ(field(call, "call"), "Notify");
    EXPECT_EQ(field(call, "replaces"), "0");
    EXPECT_EQ(field(call, "app"), "Pegel-Blick");
    EXPECT_EQ(field(call, "icon"), "de.quorvel.kelvo");
    EXPECT_EQ(field(call, "summary"), summary.toStdString());
    EXPECT_EQ(field(call, "body"), "Nur noch 45 % frei (Alarmschwelle 50 %)");
    EXPECT_EQ(field(call, "actions"), R"(["default","Anzeigen","show","Anzeigen"])");
    EXPECT_EQ(field(call, "hints"), R"({"desktop-entry":"de.quorvel.kelvo","urgency":2})");
    EXPECT_EQ(field(call, "timeout"), "0") << "kept until it is withdrawn";
    ASSERT_TRUE(idBecomes(1));

    notifications->show(summary, QStringLiteral("Nur noch 38 % frei (Alarmschwelle 40 %)"));
    call = nextCall();
    EXPECT_EQ(field(call, "replaces"), "1");
    EXPECT_EQ(field(call, "body"), "Nur noch 38 % frei (Alarmschwelle 40 %)");

    QSignalSpy gone(notifications.get(), &DesktopNotifications::gone);
    notifications->withdraw();
    call = nextCall();
    EXPECT_EQ(field(call, "call"), "CloseNotification");
    EXPECT_EQ(field(call, "id"), "1");
    EXPECT_EQ(notifications->id(), 0u);
    // The server said it closed it before it answers this.
    roundTrip(*connection);
    EXPECT_EQ(gone.count(), 0) << "withdrawn is not gone by the user";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Notifications, OneShownGoesWithTheProgram)
{
    startServer();
    makeNotifier();
    notifications->show(summary, QStringLiteral("Nur noch 45 % frei (Alarmschwelle 50 %)"));
    nextCall();
    ASSERT_TRUE(idBecomes(1));
    notifications.reset();
    const QJsonObject close = nextCall();
    EXPECT_EQ(field(close, "call"), "CloseNotification");
    EXPECT_EQ(field(close, "id"), "1");
}

TEST_F(Notifications, ChosenWithTheTokenThenGone)
{
    startServer();
    makeNotifier();
    QSignalSpy chosen(notifications.get(), &DesktopNotifications::chosen);
    QSignalSpy gone(notifications.get(), &DesktopNotifications::gone);
    notifications->show(summary, QStringLiteral("Nur noch 45 % frei (Alarmschwelle 50 %)"));
    nextCall();
    ASSERT_TRUE(idBecomes(1));
    user("Choose", {1u, QStringLiteral("default"), QStringLiteral("token-1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.count() == 1; }, wait));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("token-1"));
    EXPECT_EQ(notifications->id(), 0u);

    // The button, on a server that hands out no token; then one the user closes.
    notifications->show(summary, QStringLiteral("Nur noch 35 % frei (Alarmschwelle 40 %)"));
    EXPECT_EQ(field(nextCall(), "replaces"), "0") << "the last one is gone";
    ASSERT_TRUE(idBecomes(2));
    user("Choose", {2u, QStringLiteral("show"), QString()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.count() == 2; }, wait));
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen[1][0].toString(), QString());
    notifications->show(summary, QStringLiteral("Nur noch 25 % frei (Alarmschwelle 30 %)"));
    nextCall();
    ASSERT_TRUE(idBecomes(3));
    user("Dismiss", {3u});
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.count() == 3; }, wait));
    EXPECT_EQ(chosen.count(), 2);
}

TEST_F(Notifications, OnlyTheServerCanChooseIt)
{
    startServer();
    makeNotifier();
    QSignalSpy chosen(notifications.get(), &DesktopNotifications::chosen);
    notifications->show(summary, QStringLiteral("Nur noch 45 % frei (Alarmschwelle 50 %)"));
    nextCall();
    ASSERT_TRUE(idBecomes(1));
    // Another program on the bus sends the server's signal with the right id.
    QDBusConnection other =
        QDBusConnection::connectToBus(address, QStringLiteral("notifications-test-other"));
    QDBusMessage forged = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    forged << 1u << QStringLiteral("default");
    ASSERT_TRUE(other.send(forged));
    // Through the bus before the server's own signal, which follows the user's
    // choice: by the time the one has come, the other has.
    roundTrip(other);
    user("Choose", {1u, QStringLiteral("default"), QString()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() >= 1; }, wait));
    EXPECT_EQ(chosen.count(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("notifications-test-other"));
}

TEST_F(Notifications, WithdrawnBeforeTheServerAnsweredIsClosedOnItsAnswer)
{
    startServer({QStringLiteral("--slow"), QStringLiteral("1")});
    makeNotifier();
    notifications->show(summary, QStringLiteral("Nur noch 45 % frei (Alarmschwelle 50 %)"));
    notifications->withdraw();
    EXPECT_EQ(field(nextCall(), "call"), "Notify");
    const QJsonObject close = nextCall();
    EXPECT_EQ(field(close, "call"), "CloseNotification");
    EXPECT_EQ(field(close, "id"), "1");
}

TEST_F(Notifications, ALateAnswerStillTakesItsNotificationAway)
{
    // The server stopped across the alarm, past the time limit of a call: it shows
    // the notification when it goes on, and only its answer says which one it is.
    startServer();
    makeNotifier();
    const auto pause = [this](int signal) {
        ASSERT_EQ(::kill(static_cast<pid_t>(server.processId()), signal), 0);
    };
    const auto overdue = [this](qsizetype before) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return warnings.size() > before; }, wait));
        EXPECT_EQ(warnings.constLast().toStdString(),
                  "Der Alarm kann nicht als Benachrichtigung gezeigt werden: der "
                  "Benachrichtigungsdienst antwortet nicht");
    };

    // The figure back before the answer comes: the late one is closed.
    pause(SIGSTOP);
    notifications->show(summary, QStringLiteral("Nur noch 45 % frei (Alarmschwelle 50 %)"));
    overdue(0);
    notifications->withdraw();
    pause(SIGCONT);
    QJsonObject call = nextCall();
    EXPECT_EQ(field(call, "call"), "Notify");
    EXPECT_EQ(field(call, "id"), "1");
    call = nextCall();
    EXPECT_EQ(field(call, "call"), "CloseNotification");
    EXPECT_EQ(field(call, "id"), "1");
    EXPECT_EQ(notifications->id(), 0u);

    // A further fall before the answer: the late one is replaced, not joined by a second.
    pause(SIGSTOP);
    notifications->show(summary, QStringLiteral("Nur noch 45 % frei (Alarmschwelle 50 %)"));
    overdue(1);
    notifications->show(summary, QStringLiteral("Nur noch 35 % frei (Alarmschwelle 40 %)"));
    pause(SIGCONT);
    call = nextCall();
    EXPECT_EQ(field(call, "replaces"), "0");
    EXPECT_EQ(field(call, "id"), "2");
    call = nextCall();
    EXPECT_EQ(field(call, "call"), "Notify");
    EXPECT_EQ(field(call, "replaces"), "2");
    EXPECT_EQ(field(call, "body"), "Nur noch 35 % frei (Alarmschwelle 40 %)");
    ASSERT_TRUE(idBecomes(2));
    notifications->withdraw();
    call = nextCall();
    EXPECT_EQ(field(call, "call"), "CloseNotification");
    EXPECT_EQ(field(call, "id"), "2");
    EXPECT_EQ(warnings.size(), 2) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Notifications, ClosedWhileAReplacementIsOnItsWay)
{
    // The user dismisses the notification just as a further fall replaces it; the
    // debug log reads what the replacement carried too.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.notify.debug=true"));
    startServer({QStringLiteral("--slow"), QStringLiteral("3")});
    makeNotifier();
    QSignalSpy gone(notifications.get(), &DesktopNotifications::gone);
    // Texts made as the program makes them, not kept for the program's lifetime.
    const auto fall = [](int free, int threshold) {
        return QStringLiteral("Nur noch %1 % frei (Alarmschwelle %2 %)").arg(free).arg(threshold);
    };
    notifications->show(summary, fall(45, 50));
    nextCall();
    ASSERT_TRUE(idBecomes(1));
    notifications->show(summary, fall(35, 40));
    EXPECT_EQ(field(nextCall(), "replaces"), "1");
    user("Dismiss", {1u});
    roundTrip(*connection);
    EXPECT_EQ(notifications->id(), 0u);
    // And a further fall before the server has answered.
    notifications->show(summary, fall(25, 30));
    // The replacement's answer: the last fall replaces it, and it goes when withdrawn.
    ASSERT_TRUE(idBecomes(1));
    QJsonObject call = nextCall();
    EXPECT_EQ(field(call, "replaces"), "1");
    EXPECT_EQ(field(call, "body"), "Nur noch 25 % frei (Alarmschwelle 30 %)");
    EXPECT_EQ(field(call, "id"), "2") << "the dismissed one is not there to replace";
    ASSERT_TRUE(idBecomes(2));
    EXPECT_EQ(gone.count(), 0) << "the replacement is out";
    notifications->withdraw();
    call = nextCall();
    EXPECT_EQ(field(call, "call"), "CloseNotification");
    EXPECT_EQ(field(call, "id"), "2");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Notifications, AFailingServerIsLoggedOnce)
{
    startServer({QStringLiteral("--fail")});
    makeNotifier();
    notifications->show(summary, QStringLiteral("Nur noch 45 % frei (Alarmschwelle 50 %)"));
    nextCall();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warnings.isEmpty(); }, wait));
    notifications->show(summary, QStringLiteral("Nur noch 35 % frei (Alarmschwelle 40 %)"));
    nextCall();
    roundTrip(*connection);
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(warnings[0].toStdString(),
              "Der Alarm kann nicht als Benachrichtigung gezeigt werden: der "
              "Benachrichtigungsdienst meldet org.freedesktop.Notifications.Error.Refused");
}

TEST_F(Notifications, ASlowServerHoldsNothingUpAndIsLogged)
{
    // Slower than the time limit of a call.
    startServer({QStringLiteral("--slow"), QStringLiteral("30")});
    makeNotifier();
    notifications->show(summary, QStringLiteral("Nur noch 45 % frei (Alarmschwelle 50 %)"));
    EXPECT_EQ(field(nextCall(), "call"), "Notify");
    EXPECT_EQ(notifications->id(), 0u) << "not answered yet";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warnings.isEmpty(); }, wait));
    EXPECT_EQ(warnings[0].toStdString(), "Der Alarm kann nicht als Benachrichtigung gezeigt "
                                         "werden: der Benachrichtigungsdienst antwortet nicht");
}

TEST_F(Notifications, NoServerIsLoggedOnce)
{
    makeNotifier();
    notifications->show(summary, QStringLiteral("Nur noch 45 % frei (Alarmschwelle 50 %)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warnings.isEmpty(); }, wait));
    notifications->show(summary, QStringLiteral("Nur noch 35 % frei (Alarmschwelle 40 %)"));
    roundTrip(*connection, QStringLiteral("org.freedesktop.DBus"));
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(warnings[0].toStdString(), "Der Alarm kann nicht als Benachrichtigung gezeigt "
                                         "werden: kein Benachrichtigungsdienst am Sitzungsbus");
}

} // namespace
} // namespace kelvo
