#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

class QDBusMessage;

namespace kelvo {

/// Follows the StatusNotifierWatcher on the session bus, through which a tray
/// that speaks D-Bus finds its items: whether one is there, and whether a host
/// (a tray that shows the items) has registered with it. A panel that starts,
/// quits or restarts shows as a change; nothing is asked in between.
class StatusNotifierWatch : public QObject {
    Q_OBJECT

public:
    explicit StatusNotifierWatch(QDBusConnection bus, QObject* parent = nullptr);

    /// Whether the first answer has come (at once when there is no session bus).
    bool known() const { return known_; }
    /// The watcher's unique bus name; empty while there is none.
    const QString& watcher() const { return watcher_; }
    bool hostPresent() const { return host_; }
    /// Asks again and waits for the answer (a second at most), without telling.
    bool askHostNow();

signals:
    void changed();

private slots:
    void hostRegistered();
    void hostUnregistered();

private:
    QDBusMessage hostQuestion() const;
    void ask();
    bool take(const QDBusMessage& reply);
    void ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

    QDBusConnection bus_;
    QDBusServiceWatcher owners_;
    QString watcher_;
    bool known_ = false;
    bool host_ = false;
    // Answers to an earlier question, overtaken by a later one, are dropped.
    quint64 asked_ = 0;
};

} // namespace kelvo
