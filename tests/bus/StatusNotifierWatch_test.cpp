#include "PrivateBus.h"
#include "system/tray/StatusNotifierWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo {
namespace {

constexpr int wait = 5000;
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

/// A watcher on a connection of its own: it answers whether a host is there.
class StandInWatcher : public QDBusVirtualObject {
public:
    StandInWatcher(const QString& address, const QString& connectionName, bool host)
        : bus_(QDBusConnection::connectToBus(address, connectionName)), name_(connectionName),
          host_(host)
    {
        // The object goes up before the name is claimed, so a watch that reacts to the name finds
        // something to ask.
        bus_.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), this);
        bus_.registerService(watcherService);
    }
    // Disconnecting only drops Qt's named entry; the connection closes once bus_, the last
    // reference here, is destroyed. The bus then frees the service name, which is how a test makes
    // the watcher vanish.
    ~StandInWatcher() override
    {
        bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(name_);
    }
    StandInWatcher(const StandInWatcher&) = delete;
    StandInWatcher& operator=(const StandInWatcher&) = delete;

    QString uniqueName() const { return bus_.baseService(); }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Whichever property is asked for, the reply is the host flag. Returning false leaves
        // other calls for Qt to refuse.
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.member() != QLatin1String("Get"))
            return false;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(host_))));
        return true;
    }

private:
    QDBusConnection bus_;
    QString name_;
    bool host_;
};

class StatusNotifierWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.start(wait)) << "dbus-daemon did not start";
        address = bus.address();
    }
    void TearDown() override
    {
        watch.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("watch-test"));
    }

    // Kept out of SetUp so that a test can bring up the watcher before the watch or after it.
    void startWatch()
    {
        watch = std::make_unique<StatusNotifierWatch>(
            QDBusConnection::connectToBus(address, QStringLiteral("watch-test")),
            std::chrono::milliseconds(wait));
    }
    bool waitFor(TrayFacts::Watcher state, const QString& watcher)
    {
        return QTest::qWaitFor(
            [&] { return watch->state() == state && watch->watcher() == watcher; }, wait);
    }

    test::PrivateBus bus;
    QString address;
    std::unique_ptr<StatusNotifierWatch> watch;
};

// The item registers with the name the watch gives; an answer's sender, which
// not every Qt fills in, must not be what that name comes from.
TEST_F(StatusNotifierWatchTest, NamesTheWatcherByItsUniqueName)
{
    struct Case {
        const char* name;
        bool host;
        TrayFacts::Watcher state;
    };
    const Case cases[] = {
        {"with a host", true, TrayFacts::Watcher::WithHost},
        {"without a host", false, TrayFacts::Watcher::WithoutHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInWatcher watcher(address, QStringLiteral("watcher-test"), c.host);
        // A failed connection has an empty name, which would make the comparison below
        // meaningless.
        ASSERT_TRUE(watcher.uniqueName().startsWith(QLatin1Char(':')));
        startWatch();
        EXPECT_TRUE(waitFor(c.state, watcher.uniqueName()))
            << int(watch->state()) << " " << watch->watcher().toStdString();
        // Without this, the next case's connectToBus would return the old connection under the
        // same name.
        watch.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("watch-test"));
    }
}

TEST_F(StatusNotifierWatchTest, FollowsTheWatcherThroughARestart)
{
    startWatch();
    EXPECT_TRUE(waitFor(TrayFacts::Watcher::None, QString()));
    auto first = std::make_unique<StandInWatcher>(address, QStringLiteral("first"), true);
    const QString firstName = first->uniqueName();
    EXPECT_TRUE(waitFor(TrayFacts::Watcher::WithHost, firstName));
    first.reset();
    EXPECT_TRUE(waitFor(TrayFacts::Watcher::None, QString()));
    StandInWatcher second(address, QStringLiteral("second"), true);
    // A bus does not reuse unique names, so the last wait cannot be met by what the watch knew of
    // the first.
    ASSERT_NE(second.uniqueName(), firstName);
    EXPECT_TRUE(waitFor(TrayFacts::Watcher::WithHost, second.uniqueName()))
        << int(watch->state()) << " " << watch->watcher().toStdString();
}

} // namespace
} // namespace kelvo
