#pragma once

#include "core/FileDescriptor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>

class QLocalSocket;
class QSocketNotifier;

namespace kelvo {

/// The session's copy listening for later starts of the program: each asks,
/// in one line, to have the window shown, and is answered once it is. It
/// listens for as long as it runs, whatever its peers do: it holds a few dozen
/// connections at most, the oldest going first, and where the process has no
/// descriptor left it refuses a connection instead of giving up.
class SessionServer : public QObject {
    Q_OBJECT

public:
    /// Takes over listener, a socket already listening at the session's place
    /// (claimSession made it).
    explicit SessionServer(FileDescriptor listener, QObject* parent = nullptr);

signals:
    /// A later start asks for the window, with the activation token it was given
    /// (empty when none).
    void showRequested(const QString& activationToken);

private:
    void takeConnections();
    /// Takes the next connection and closes it at once; false when there is none
    /// or it cannot be done now.
    bool refuseOne();
    void serve(int connection);
    /// Listens again after a while, when the connection waiting cannot be taken now.
    void pause();

    FileDescriptor listener_;
    /// Kept for taking a connection only to refuse it, when no other is left.
    FileDescriptor spare_;
    QSocketNotifier* notifier_ = nullptr;
    std::deque<QPointer<QLocalSocket>> peers_;
};

} // namespace kelvo
