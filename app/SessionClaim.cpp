#include "app/SessionClaim.h"

#include "core/SystemErrorText.h"
#include "core/XDisplayName.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

namespace kelvo {

namespace {

using Clock = std::chrono::steady_clock;

// A socket is no place for more than a short line either way.
constexpr std::size_t longestAnswer = 64;
// How often a later start looks again while the copy that has the session
// is not yet (or no longer) listening.
constexpr auto lookAgain = std::chrono::milliseconds(50);

std::optional<sockaddr_un> socketAddress(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

std::string failure(const std::string& what, int error)
{
    return what + " (" + systemErrorText(error) + ")";
}

// How many places are tried, one after the other, where what the user has at
// the session's own (a directory, a link) is in the way.
constexpr int placesTried = 4;
// The lock names its socket on a line of its own when the socket is not at its
// own place; no longer a name than this.
constexpr std::size_t longestName = 200;

// The place path stands for, or the nth one after it, "-n" before its
// extension: "kelvo-x0-2.lock".
std::string placeNumber(const std::string& path, int n)
{
    if (n == 0)
        return path;
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    const std::size_t end =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
    return path.substr(0, end) + "-" + std::to_string(n + 1) + path.substr(end);
}

std::string fileName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// Where what is at path is none of the program's and is left alone.
bool inTheWay(int error)
{
    return error == EISDIR || error == ELOOP || error == ENXIO || error == EACCES || error == EPERM;
}

// The session's lock: the file at the first of its places that holds one or
// nothing. A directory, a link (never followed), a FIFO or a socket there is
// the user's and is avoided; every start of the session comes to the same place.
FileDescriptor openLock(const std::string& path, std::string& problem)
{
    for (int n = 0; n < placesTried; ++n) {
        const std::string place = placeNumber(path, n);
        FileDescriptor lock(
            ::open(place.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK,
                   0600));
        struct stat status {};
        if (lock.valid() && ::fstat(lock.get(), &status) == 0 && S_ISREG(status.st_mode)) {
            if (n > 0)
                problem =
                    "An der Stelle " + path + " liegt etwas anderes; die Sperre liegt in " + place;
            return lock;
        }
        if (!lock.valid() && !inTheWay(errno)) {
            problem = failure("Die Datei " + place + " lässt sich nicht öffnen", errno);
            return {};
        }
    }
    problem = "Weder " + path + " noch die Stellen danach lassen sich als Sperre nutzen";
    return {};
}

// A socket listening at path, in place of any left there by a copy that died;
// where the user has a directory there, at the next place. What it listens at
// goes to at.
FileDescriptor listenAt(const std::string& path, std::string& at, std::string& problem)
{
    for (int n = 0; n < placesTried; ++n) {
        const std::string place = placeNumber(path, n);
        const std::optional<sockaddr_un> address = socketAddress(place);
        if (!address) {
            problem = "Der Name " + place + " ist zu lang für einen Socket";
            return {};
        }
        // Only the session's copy comes here, while it holds the lock.
        if (::unlink(place.c_str()) != 0 && errno != ENOENT) {
            if (inTheWay(errno))
                continue;
            problem = failure("Der alte Socket " + place + " lässt sich nicht löschen", errno);
            return {};
        }
        FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!listener.valid() ||
            ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
                0 ||
            ::chmod(place.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener.get(), 16) != 0) {
            problem = failure("Der Socket " + place + " lässt sich nicht einrichten", errno);
            return {};
        }
        at = place;
        return listener;
    }
    problem = "Weder " + path + " noch die Stellen danach lassen sich als Socket nutzen";
    return {};
}

struct Holder {
    long process = 0;
    std::string socket;
};

// What the lock says of the copy that holds it: its process, and its socket
// where that is not at its own place (socket).
Holder holderOf(int lock, const std::string& socket)
{
    char text[32 + longestName] = {};
    const ssize_t got = ::pread(lock, text, sizeof text - 1, 0);
    Holder holder{got > 0 ? std::strtol(text, nullptr, 10) : 0, socket};
    const char* line = got > 0 ? std::strchr(text, '\n') : nullptr;
    const char* end = line != nullptr ? std::strchr(line + 1, '\n') : nullptr;
    if (end == nullptr)
        return holder;
    const std::string name(line + 1, end);
    // A name in the same folder, nothing else.
    if (name.rfind("kelvo", 0) == 0 && name.find('/') == std::string::npos)
        holder.socket = socket.substr(0, socket.rfind('/') + 1) + name;
    return holder;
}

enum class Answer { Shown, NotThere, Late };

// Asks the copy listening at path; NotThere when none listens or it went away
// before answering.
Answer ask(const sockaddr_un& address, const std::string& line, Clock::time_point deadline)
{
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid() ||
        ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::send(socket.get(), line.data(), line.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(line.size()))
        return Answer::NotThere;
    std::string answer;
    while (answer.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Answer::Late;
        pollfd readable{socket.get(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready == 0)
            return Answer::Late;
        if (ready < 0 && errno != EINTR)
            return Answer::NotThere;
        if (ready < 0)
            continue;
        char buffer[longestAnswer];
        const ssize_t got = ::read(socket.get(), buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
            return Answer::NotThere;
        answer.append(buffer, static_cast<std::size_t>(got));
        if (answer.size() > longestAnswer)
            return Answer::NotThere;
    }
    return answer == shownAnswer ? Answer::Shown : Answer::NotThere;
}

} // namespace

std::string sessionName(std::string_view waylandDisplay, std::string_view xDisplay)
{
    std::string name;
    if (!waylandDisplay.empty()) {
        name = waylandDisplay;
    } else if (const auto display = parseXDisplayName(xDisplay)) {
        name = "x" + (display->local() ? std::string() : display->host + "-") +
               std::to_string(display->number);
    } else {
        name = xDisplay;
    }
    for (char& c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!kept)
            c = '_';
    }
    return name;
}

SessionPlace sessionPlace(std::string_view runtimeDirectory, const std::string& name)
{
    if (runtimeDirectory.empty())
        return {};
    std::string stem(runtimeDirectory);
    if (stem.back() != '/')
        stem += '/';
    stem += name.empty() ? "kelvo" : "kelvo-" + name;
    return {stem + ".lock", stem + ".socket"};
}

std::string requestLine(const ShowRequest& request)
{
    const QJsonObject line{
        {QStringLiteral("request"), QStringLiteral("show")},
        {QStringLiteral("activationToken"), QString::fromStdString(request.activationToken)}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() + '\n';
}

std::optional<ShowRequest> parseRequest(std::string_view line)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
    const QJsonObject request = document.object();
    if (request.value(QStringLiteral("request")).toString() != QLatin1String("show"))
        return std::nullopt;
    return ShowRequest{request.value(QStringLiteral("activationToken")).toString().toStdString()};
}

SessionClaim claimSession(const SessionPlace& place, const std::optional<ShowRequest>& request,
                          std::chrono::milliseconds patience)
{
    const auto deadline = Clock::now() + patience;
    SessionClaim claim;
    if (place.lock.empty()) {
        claim.problem = "Es gibt kein Laufzeitverzeichnis des Benutzers (XDG_RUNTIME_DIR)";
        return claim;
    }
    const std::string line = request ? requestLine(*request) : std::string();
    for (;;) {
        FileDescriptor lock = openLock(place.lock, claim.problem);
        if (!lock.valid())
            return claim;
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            std::string socket;
            claim.listener = listenAt(place.socket, socket, claim.problem);
            if (!claim.listener.valid())
                return claim;
            // The process is named for a later start that gets no answer, and
            // the socket for one that would not find it at its own place.
            std::string holder = std::to_string(::getpid()) + "\n";
            if (socket != place.socket)
                holder += fileName(socket) + "\n";
            if (::ftruncate(lock.get(), 0) != 0 ||
                ::pwrite(lock.get(), holder.data(), holder.size(), 0) !=
                    static_cast<ssize_t>(holder.size()))
                claim.problem = failure("Die Prozessnummer steht nicht in " + place.lock, errno);
            claim.lock = std::move(lock);
            claim.outcome = SessionClaim::Outcome::First;
            return claim;
        }
        if (errno != EWOULDBLOCK) {
            claim.problem = failure("Die Datei " + place.lock + " lässt sich nicht sperren", errno);
            return claim;
        }
        const Holder holder = holderOf(lock.get(), place.socket);
        claim.holder = holder.process;
        if (!request) {
            claim.outcome = SessionClaim::Outcome::Running;
            return claim;
        }
        const std::optional<sockaddr_un> address = socketAddress(holder.socket);
        const Answer answer = address ? ask(*address, line, deadline) : Answer::NotThere;
        if (answer == Answer::Shown) {
            claim.outcome = SessionClaim::Outcome::Shown;
            return claim;
        }
        if (answer == Answer::Late || Clock::now() + lookAgain >= deadline) {
            claim.outcome = SessionClaim::Outcome::NoAnswer;
            return claim;
        }
        std::this_thread::sleep_for(lookAgain);
    }
}

} // namespace kelvo
