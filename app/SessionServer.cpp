#include "app/SessionServer.h"

#include "app/Logging.h"
#include "app/SessionClaim.h"

#include <QLocalSocket>
#include <QTimer>

namespace kelvo {

namespace {

// A request is a short line; a token is some dozens of characters.
constexpr qint64 longestRequest = 16 * 1024;
// A later start writes its line at once; one that does not is not waited for.
constexpr int requestPatience = 2000;

} // namespace

SessionServer::SessionServer(FileDescriptor listener, QObject* parent) : QObject(parent)
{
    const int descriptor = listener.get();
    if (!server_.listen(descriptor)) {
        qCWarning(lcSession).noquote()
            << "Ein zweiter Start von Pegel-Blick wird nicht angenommen:" << server_.errorString();
        return;
    }
    listener.release();
    connect(&server_, &QLocalServer::newConnection, this, &SessionServer::takeConnections);
}

void SessionServer::takeConnections()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(requestPatience, socket, [socket] {
            qCDebug(lcSession) << "Ein zweiter Start hat nichts verlangt";
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > longestRequest)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(longestRequest);
            const auto request = parseRequest(
                std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
            if (!request) {
                qCDebug(lcSession) << "Unverständliche Anfrage eines zweiten Starts";
                socket->abort();
                return;
            }
            qCDebug(lcSession) << "Ein zweiter Start verlangt das Fenster";
            emit showRequested(QString::fromStdString(request->activationToken));
            socket->write(shownAnswer.data(), static_cast<qint64>(shownAnswer.size()));
            socket->disconnectFromServer();
        });
    }
}

} // namespace kelvo
