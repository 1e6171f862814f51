#pragma once

#include "monitor/TrayRoute.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace kelvo {

/// The item's registration with a StatusNotifierWatcher: sent by the item's
/// object path on the item's own connection, answered, overdue once the time
/// limit has passed without an answer (which may still come), refused, or
/// withdrawn; a watcher that drops the item is given it again, unless it drops
/// it every time.
class ItemRegistration : public QObject {
    Q_OBJECT

public:
    /// bus: the item's connection, none while it has none; connect makes it,
    /// false where the bus cannot be reached. itemPath: the item's object path
    /// on it. answerLimit: how long the watcher may take to answer before the
    /// registration counts as overdue.
    ItemRegistration(const std::optional<QDBusConnection>& bus, std::function<bool()> connect,
                     QString itemPath, std::chrono::milliseconds answerLimit,
                     QObject* parent = nullptr);

    /// Registers with the watcher of that unique name, unless the item has been
    /// sent to it already.
    void publish(const QString& watcher);
    /// The watcher left the bus, or the item does: nothing is owed to it any more.
    void forgetWatcher();
    /// Where the registration with the watcher of that unique name stands.
    TrayFacts::Item state(const QString& watcher) const;
    /// Whether the last watcher sent to has taken the item.
    bool registered() const { return state_ == TrayFacts::Item::Registered; }
    /// Lets a watcher that refused the item be asked again.
    void forgetRefusal();
    /// The watcher of that unique name says it dropped the item of this id: the
    /// item registers again a moment later, unless the watcher drops it every time.
    void unregistered(const QString& watcher, const QString& id);

signals:
    /// The registration went on: answered, overdue, or withdrawn.
    void changed();

private:
    void answered(const std::optional<QDBusError>& error);
    void overdue();
    void setState(TrayFacts::Item state);

    const std::optional<QDBusConnection>& bus_;
    std::function<bool()> connect_;
    QString itemPath_;
    QTimer answerLimit_;
    /// The watcher the item was last sent to, and how that went.
    QString watcher_;
    TrayFacts::Item state_ = TrayFacts::Item::Withdrawn;
    // Answers to a registration that was withdrawn since are dropped.
    quint64 attempt_ = 0;
    /// The watcher whose silence or refusal was last told, so that it is told once.
    QString told_;
    /// How often the watcher dropped the item since it last kept it for a while.
    int drops_ = 0;
    QElapsedTimer registeredFor_;
};

} // namespace kelvo
