#pragma once

#include "core/FileDescriptor.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kelvo {

/// The session's copy listening for later starts of the program: each asks,
/// in one line, to have the window shown, and is answered once it is.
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

    QLocalServer server_;
};

} // namespace kelvo
