#include "app/SessionClaim.h"

#include "core/SystemErrorText.h"
#include "system/readings/XDisplayName.h"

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

// A socket listening at path, in place of any left there by a copy that died.
FileDescriptor listenAt(const std::string& path, std::string& problem)
{
    const std::optional<sockaddr_un> address = socketAddress(path);
    if (!address) {
        problem = "Der Name " + path + " ist zu lang für einen Socket";
        return {};
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        problem = failure("Der alte Socket " + path + " lässt sich nicht löschen", errno);
        return {};
    }
    FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.valid() ||
        ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
            0 ||
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener.get(), 16) != 0) {
        problem = failure("Der Socket " + path + " lässt sich nicht einrichten", errno);
        return {};
    }
    return listener;
}

long holderOf(int lock)
{
    char text[32] = {};
    const ssize_t got = ::pread(lock, text, sizeof text - 1, 0);
    return got > 0 ? std::strtol(text, nullptr, 10) : 0;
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
    const std::optional<sockaddr_un> address = socketAddress(place.socket);
    const std::string line = request ? requestLine(*request) : std::string();
    for (;;) {
        FileDescriptor lock(
            ::open(place.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
        if (!lock.valid()) {
            claim.problem = failure("Die Datei " + place.lock + " lässt sich nicht öffnen", errno);
            return claim;
        }
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            claim.listener = listenAt(place.socket, claim.problem);
            if (!claim.listener.valid())
                return claim;
            // The process is named for a later start that gets no answer.
            const std::string process = std::to_string(::getpid()) + "\n";
            if (::ftruncate(lock.get(), 0) != 0 ||
                ::pwrite(lock.get(), process.data(), process.size(), 0) !=
                    static_cast<ssize_t>(process.size()))
                claim.problem = failure("Die Prozessnummer steht nicht in " + place.lock, errno);
            claim.lock = std::move(lock);
            claim.outcome = SessionClaim::Outcome::First;
            return claim;
        }
        if (errno != EWOULDBLOCK) {
            claim.problem = failure("Die Datei " + place.lock + " lässt sich nicht sperren", errno);
            return claim;
        }
        claim.holder = holderOf(lock.get());
        if (!request) {
            claim.outcome = SessionClaim::Outcome::Running;
            return claim;
        }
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
