#pragma once

#include <QProcess>
#include <QString>
#include <QTest>

namespace kelvo::test {

/// A session bus of the test's own, set up as the test sandbox's is: it starts
/// no services, so that nothing installed on the machine (a panel's watcher, a
/// notification server) answers in place of the test's stand-ins. Ended with
/// the object.
class PrivateBus {
public:
    /// Starts the daemon and waits at most waitMs for its address; false when
    /// it did not come.
    bool start(int waitMs)
    {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=" KELVO_TEST_BUS_CONFIG),
                       QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!QTest::qWaitFor([this] { return daemon_.canReadLine(); }, waitMs))
            return false;
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
        return true;
    }
    const QString& address() const { return address_; }

    ~PrivateBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished();
    }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace kelvo::test
