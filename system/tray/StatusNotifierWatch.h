#pragma once

#include "monitor/TrayRoute.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

class QDBusMessage;

namespace kelvo {

/// Follows the StatusNotifierWatcher on the session bus, through which a tray
/// that speaks D-Bus finds its items: whether one is there, and whether a host
/// (a tray that shows the items) has registered with it. A panel that starts,
/// quits or restarts shows as a change; nothing is asked in between. Nothing
/// waits for the watcher: a question it leaves unanswered beyond the time limit
/// shows it as silent until the answer comes. The loss of the bus itself shows
/// as no watcher, for good.
class StatusNotifierWatch : public QObject {
    Q_OBJECT

public:
    StatusNotifierWatch(QDBusConnection bus, std::chrono::milliseconds answerLimit,
                        QObject* parent = nullptr);

    TrayFacts::Watcher state() const { return state_; }
    /// The watcher's unique bus name while it has answered; empty otherwise.
    const QString& watcher() const { return watcher_; }

signals:
    void changed();
    /// The watcher dropped the item of this id.
    void itemUnregistered(const QString& id);

private slots:
    void hostRegistered();
    void hostUnregistered();
    void busLost();

private:
    void ask();
    void askForHost(const QString& watcher, quint64 asked);
    void take(const QDBusMessage& reply, const QString& watcher);
    void overdue();
    void ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void set(TrayFacts::Watcher state, const QString& watcher);

    QDBusConnection bus_;
    QDBusServiceWatcher owners_;
    QTimer answerLimit_;
    TrayFacts::Watcher state_ = TrayFacts::Watcher::Asking;
    QString watcher_;
    bool lost_ = false;
    // Answers to an earlier question, overtaken by a later one, are dropped.
    quint64 asked_ = 0;
    bool answered_ = true;
};

} // namespace kelvo
