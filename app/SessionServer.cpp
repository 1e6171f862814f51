/*
 * Accepts connections from the event loop, reads one request line from each, reports it through
 * showRequested and answers on the same connection. The notifier calls takeConnections, which
 * drains the backlog and passes each descriptor to serve; from there the socket's signals and a
 * timeout carry it to its own deletion. When descriptors run out, refuseOne gives up the spare for
 * one accept, and if that fails too, pause silences the notifier for a while.
 */
#include "app/SessionServer.h"

#include "app/Logging.h"
#include "app/SessionClaim.h"
#include "core/SystemErrorText.h"

#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <sys/socket.h>

namespace kelvo {

namespace {

// A request is a short line; a token is some dozens of characters.
constexpr qint64 longestRequest = 16 * 1024;
// A later start writes its line at once; one that does not is not waited for.
constexpr int requestPatience = 2000;
// Later starts come one at a time; more at once are not later starts.
constexpr std::size_t mostPeers = 32;
// How long the server stops taking connections when none can be taken.
constexpr int pauseMilliseconds = 200;

FileDescriptor openSpare()
{
    return FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

} // namespace

SessionServer::SessionServer(FileDescriptor listener, QObject* parent)
    : QObject(parent), listener_(std::move(listener)), spare_(openSpare())
{
    // takeConnections accepts until EAGAIN; on a blocking listener that last accept would stall
    // the event loop. If the flag cannot be set, the server stays inert, without listener or
    // notifier.
    const int flags = ::fcntl(listener_.get(), F_GETFL);
    if (flags < 0 || ::fcntl(listener_.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        qCWarning(lcSession).noquote() << "Ein zweiter Start von Pegel-Blick wird nicht angenommen:"
                                       << QString::fromStdString(systemErrorText(errno));
        listener_.reset();
        return;
    }
    notifier_ = new QSocketNotifier(listener_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionServer::takeConnections);
}

void SessionServer::takeConnections()
{
    for (;;) {
        const int connection =
            ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection >= 0) {
            serve(connection);
            continue;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return;
        if (error == EINTR || error == ECONNABORTED)
            continue;
        // No descriptor left: the peer is refused, the socket stays.
        if ((error == EMFILE || error == ENFILE) && refuseOne()) {
            qCDebug(lcSession) << "Keine Dateideskriptoren frei: ein zweiter Start wird abgewiesen";
            continue;
        }
        qCDebug(lcSession).noquote() << "Ein zweiter Start lässt sich gerade nicht annehmen:"
                                     << QString::fromStdString(systemErrorText(error));
        pause();
        return;
    }
}

bool SessionServer::refuseOne()
{
    if (!spare_.valid())
        spare_ = openSpare();
    if (!spare_.valid())
        return false;
    spare_.reset();
    const FileDescriptor refused(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    // refused still occupies the number just freed, so with the table full this open can fail; the
    // next call tries again at its top, after refused has been closed on return.
    spare_ = openSpare();
    return refused.valid();
}

void SessionServer::pause()
{
    // A waiting connection keeps the listener readable, so an enabled notifier would fire again at
    // once and spin the event loop.
    notifier_->setEnabled(false);
    QTimer::singleShot(pauseMilliseconds, notifier_,
                       [notifier = notifier_] { notifier->setEnabled(true); });
}

void SessionServer::serve(int connection)
{
    // Sockets already deleted leave null pointers here; dropping them first keeps the count true
    // and front() non-null.
    peers_.erase(std::remove_if(peers_.begin(), peers_.end(),
                                [](const QPointer<QLocalSocket>& peer) { return peer.isNull(); }),
                 peers_.end());
    if (peers_.size() >= mostPeers) {
        qCDebug(lcSession) << "Zu viele Verbindungen auf einmal: die älteste wird getrennt";
        peers_.front()->abort();
        peers_.front()->deleteLater();
        peers_.pop_front();
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(connection)) {
        qCDebug(lcSession).noquote()
            << "Ein zweiter Start lässt sich nicht annehmen:" << socket->errorString();
        ::close(connection);
        delete socket;
        return;
    }
    peers_.emplace_back(socket);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // With socket as its context, the timer lapses if the socket is deleted first.
    QTimer::singleShot(requestPatience, socket, [socket] {
        qCDebug(lcSession) << "Ein zweiter Start hat nichts verlangt";
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // A line may arrive in pieces: up to 16384 bytes without a newline wait for the next
        // signal, 16385 drop the peer.
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > longestRequest)
                socket->abort();
            return;
        }
        const QByteArray line = socket->readLine(longestRequest);
        const auto request =
            parseRequest(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        if (!request) {
            qCDebug(lcSession) << "Unverständliche Anfrage eines zweiten Starts";
            socket->abort();
            return;
        }
        qCDebug(lcSession) << "Ein zweiter Start verlangt das Fenster";
        // Directly connected slots run inside this emit, so the answer is written only after they
        // return. disconnectFromServer then closes once the pending bytes are sent.
        emit showRequested(QString::fromStdString(request->activationToken));
        socket->write(shownAnswer.data(), static_cast<qint64>(shownAnswer.size()));
        socket->disconnectFromServer();
    });
}

} // namespace kelvo
