/*
 * Probes D-Bus services over plain Unix sockets, with a deadline on each wait for a peer, and
 * finds the addresses to probe. A caller's patience becomes one fixed point in time that
 * connecting, sending and receiving share, so several steps together wait no longer than one. The
 * plain probe needs one byte of answer to a handshake; the accessibility probe speaks enough of
 * the protocol to make method calls, first on the session bus and then on the bus named there. A
 * connection is opened before it is called, and bytes read past one message stay buffered for the
 * next.
 */
#include "app/ServiceProbe.h"

#include "core/FileDescriptor.h"
#include "core/XDisplayName.h"
#include "system/readings/ProcFile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace kelvo {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for events on fd until deadline; false when they did not come.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    // The time left is worked out anew on each round, so signals that interrupt poll cannot
    // stretch the wait past the deadline.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The cast drops fractions, so less than a millisecond left already counts as over. This
        // also keeps a negative timeout, which means waiting for ever, away from poll.
        if (left.count() <= 0)
            return false;
        pollfd ready{fd, events, 0};
        const int got = ::poll(&ready, 1, static_cast<int>(left.count()));
        // A hangup or an error on the descriptor also ends up here; the caller's next send or recv
        // finds out which it was.
        if (got > 0)
            return true;
        if (got == 0 || errno != EINTR)
            return false;
    }
}

std::string firstLine(const std::string& path)
{
    const std::string text = beginningOf(path);
    // Without a newline, find gives npos and the whole text is returned; an empty text stays
    // empty.
    return text.substr(0, text.find('\n'));
}

} // namespace

std::optional<std::string> dbusSocketOf(std::string_view address)
{
    while (!address.empty()) {
        const std::string_view one = address.substr(0, address.find(';'));
        // The min covers the last address, which has no ';' after it: one.size() + 1 would then be
        // more than what is left. "tcp:host=a;unix:path=/b,guid=1" is taken apart as "tcp:host=a",
        // which is skipped, and "unix:path=/b,guid=1", which gives "/b".
        address.remove_prefix(std::min(address.size(), one.size() + 1));
        if (one.substr(0, 5) != "unix:")
            continue;
        std::string_view keys = one.substr(5);
        while (!keys.empty()) {
            const std::string_view pair = keys.substr(0, keys.find(','));
            keys.remove_prefix(std::min(keys.size(), pair.size() + 1));
            if (pair.substr(0, 5) == "path=")
                return std::string(pair.substr(5));
            // The leading NUL marks the name as abstract for the kernel; connectTo looks at this
            // first byte to work out the address length.
            if (pair.substr(0, 9) == "abstract=")
                return '\0' + std::string(pair.substr(9));
        }
    }
    return std::nullopt;
}

namespace {

// A connection to socket, made before deadline; none where no one listens.
FileDescriptor connectTo(const std::string& socket, Clock::time_point deadline)
{
    sockaddr_un address{};
    // A name as long as sun_path is turned away too, which leaves room for the NUL that ends a
    // path.
    if (socket.empty() || socket.size() >= sizeof address.sun_path)
        return {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.data(), socket.size());
    // For a path the length counts the ending NUL, for an abstract name it must not, as each byte
    // counted there belongs to the name. With sun_path at offset 2, "/run/bus" gives 2 + 8 + 1 =
    // 11, and a NUL followed by "bus" gives 2 + 4 = 6.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket.size() +
                                               (socket.front() == '\0' ? 0 : 1));
    FileDescriptor peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!peer.valid())
        return {};
    if (::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // A listener whose backlog is full takes no one until it accepts again.
        if (errno != EAGAIN && errno != EINPROGRESS)
            return {};
        int error = 0;
        socklen_t size = sizeof error;
        if (!waitFor(peer.get(), POLLOUT, deadline) ||
            ::getsockopt(peer.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return {};
    }
    return peer;
}

bool sendAll(int fd, std::string_view bytes, Clock::time_point deadline)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a peer that has gone into an EPIPE error; otherwise SIGPIPE would end
        // the program. The socket does not block, so part of the bytes may be taken, and the loop
        // goes on with the rest.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (!waitFor(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

void pad(std::string& bytes, std::size_t alignment)
{
    // Rounds the size up to a multiple of alignment: 13 bytes at 8 become (13 + 7) / 8 * 8 = 16,
    // while 16 stay 16.
    bytes.resize((bytes.size() + alignment - 1) / alignment * alignment, '\0');
}

void putNumber(std::string& bytes, std::uint32_t number)
{
    // Alignment is counted from the start of this string, so it is right in the message only if
    // the string is placed there at a multiple of 8. The number goes out in the host's byte order,
    // which call() announces in the first byte.
    pad(bytes, 4);
    bytes.append(reinterpret_cast<const char*>(&number), sizeof number);
}

void putString(std::string& bytes, const std::string& text)
{
    // The length leaves out the ending NUL: "Hello" becomes the number 5, five letters and a NUL,
    // 10 bytes in all.
    putNumber(bytes, static_cast<std::uint32_t>(text.size()));
    bytes += text;
    bytes += '\0';
}

bool hostIsLittleEndian()
{
    const std::uint16_t one = 1;
    return *reinterpret_cast<const unsigned char*>(&one) == 1;
}

/// One peer on a D-Bus connection, asked a few questions, each answer awaited
/// until one deadline: no more of the protocol than that needs.
class BusPeer {
public:
    // Silent means that the wait for the handshake's answer ran out; a failed connection or send,
    // a closed socket, an overlong line and an answer other than OK are all Refused.
    enum class Opened { Yes, Refused, Silent };
    // The body is kept as raw bytes in the sender's order; swapped must be handed to number() when
    // reading from it.
    struct Reply {
        bool error = false;
        std::string body;
        bool swapped = false;
    };

    explicit BusPeer(Clock::time_point deadline) : deadline_(deadline) {}

    // Has to return Yes before call() is used, since the bus takes messages only after BEGIN.
    Opened open(const std::string& socket)
    {
        socket_ = connectTo(socket, deadline_);
        if (!socket_.valid())
            return Opened::Refused;
        std::string uid;
        // EXTERNAL takes the user id as the hex form of its decimal digits: 1000 is sent as
        // 31303030, as '1' is 0x31 and '0' is 0x30.
        for (const char c : std::to_string(::getuid())) {
            static constexpr char hex[] = "0123456789abcdef";
            uid += hex[static_cast<unsigned char>(c) >> 4];
            uid += hex[static_cast<unsigned char>(c) & 0xf];
        }
        // The NUL is built as a string of its own, because a literal that starts with one would be
        // taken as empty.
        if (!sendAll(socket_.get(), std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n",
                     deadline_))
            return Opened::Refused;
        std::size_t end = std::string::npos;
        while ((end = buffer_.find("\r\n")) == std::string::npos) {
            // Bounds the buffer against a peer that keeps sending without ever ending its line.
            if (buffer_.size() > 512)
                return Opened::Refused;
            const auto got = more();
            if (!got)
                return Opened::Silent;
            if (!*got)
                return Opened::Refused;
        }
        const bool ok = buffer_.compare(0, 3, "OK ") == 0;
        // Only the line and its two end bytes go; replyTo() expects a message to start at the
        // front of the buffer.
        buffer_.erase(0, end + 2);
        if (!ok || !sendAll(socket_.get(), "BEGIN\r\n", deadline_))
            return Opened::Refused;
        return Opened::Yes;
    }

    /// The reply to a call of member, with one string argument if given;
    /// nothing when none came in time or the connection failed.
    std::optional<Reply> call(const std::string& destination, const std::string& path,
                              const std::string& interface, const std::string& member,
                              const std::optional<std::string>& argument = std::nullopt)
    {
        // Counting up before use makes the first serial 1, as D-Bus does not allow 0.
        const std::uint32_t serial = ++serial_;
        std::string body;
        if (argument)
            putString(body, *argument);
        std::string fields;
        // Appends one header field: code, a signature of one type (length 1, the type, a NUL),
        // then the value. Those four bytes after padding to 8 leave the value aligned for its
        // 32-bit length; a signature value has a length of one byte instead.
        const auto field = [&fields](char code, char type, const std::string& value) {
            pad(fields, 8);
            fields += code;
            fields += '\1';
            fields += type;
            fields += '\0';
            if (type == 'g') {
                fields += static_cast<char>(value.size());
                fields += value + '\0';
            } else {
                putString(fields, value);
            }
        };
        field(1, 'o', path);
        field(2, 's', interface);
        field(3, 's', member);
        field(6, 's', destination);
        // A message with a body must state its types; without an argument both the body and this
        // field are left out.
        if (argument)
            field(8, 'g', "s");
        // Byte order, type 1 for a method call, no flags, protocol version 1. With the three
        // numbers after it the fixed part is 16 bytes, so the fields, padded on their own, keep
        // their alignment when appended.
        std::string message{hostIsLittleEndian() ? 'l' : 'B', '\1', '\0', '\1'};
        putNumber(message, static_cast<std::uint32_t>(body.size()));
        putNumber(message, serial);
        // This size is taken before the padding that follows the fields, which the protocol does
        // not count.
        putNumber(message, static_cast<std::uint32_t>(fields.size()));
        message += fields;
        pad(message, 8);
        message += body;
        if (!sendAll(socket_.get(), message, deadline_))
            return std::nullopt;
        return replyTo(serial);
    }

    static std::uint32_t number(const std::string& bytes, std::size_t at, bool swapped)
    {
        // Copying avoids a misaligned read. The caller must have made sure that four bytes are
        // there at this offset.
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return swapped ? __builtin_bswap32(value) : value;
    }

private:
    // Reads what has come; nothing when nothing came in time, false at the end.
    std::optional<bool> more()
    {
        if (!waitFor(socket_.get(), POLLIN, deadline_))
            return std::nullopt;
        char chunk[4096];
        const ssize_t got = ::recv(socket_.get(), chunk, sizeof chunk, 0);
        if (got > 0)
            buffer_.append(chunk, static_cast<std::size_t>(got));
        // A read that was interrupted or found nothing counts as true although nothing was added,
        // so callers check the buffer again and wait anew.
        return got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR));
    }

    bool fill(std::size_t size)
    {
        // The buffer may end up with more than size, up to the start of later messages; those
        // bytes are kept for the next round.
        while (buffer_.size() < size) {
            const auto got = more();
            if (!got || !*got)
                return false;
        }
        return true;
    }

    std::optional<Reply> replyTo(std::uint32_t serial)
    {
        constexpr std::size_t largest = 1 << 20;
        // Other messages can arrive before the reply, such as the NameAcquired signal a bus sends
        // after Hello; each is read whole and dropped.
        for (;;) {
            if (!fill(16))
                return std::nullopt;
            const bool swapped = (buffer_[0] == 'l') != hostIsLittleEndian();
            const char type = buffer_[1];
            const std::uint32_t bodySize = number(buffer_, 4, swapped);
            const std::uint32_t fieldsSize = number(buffer_, 12, swapped);
            // Checked before the sizes are used, so that no peer can make the buffer grow without
            // limit and the 32-bit sums below cannot wrap.
            if (bodySize > largest || fieldsSize > largest)
                return std::nullopt;
            // The body starts at the next multiple of 8 after the fields: with 61 bytes of fields,
            // 16 + 61 = 77 becomes 80.
            const std::size_t bodyAt = (16 + fieldsSize + 7) / 8 * 8;
            if (!fill(bodyAt + bodySize))
                return std::nullopt;
            std::optional<std::uint32_t> replySerial;
            // Each field: a code, a signature of one type, its value; a field
            // that does not fit ends the reading.
            const std::size_t fieldsEnd = 16 + fieldsSize;
            for (std::size_t at = 16; at < fieldsEnd;) {
                at = (at + 7) / 8 * 8;
                if (at + 3 > fieldsEnd)
                    break;
                const char code = buffer_[at];
                const std::size_t signatureSize = static_cast<unsigned char>(buffer_[at + 1]);
                const char kind = signatureSize == 1 ? buffer_[at + 2] : '?';
                // Steps over the code, the length byte, the signature and its NUL. A reply serial
                // at 16 thus has its value at 16 + 2 + 1 + 1 = 20, and the next field is looked
                // for at 24.
                at += 2 + signatureSize + 1;
                if (kind == 'u' || kind == 's' || kind == 'o') {
                    at = (at + 3) / 4 * 4;
                    if (at + 4 > fieldsEnd)
                        break;
                    const std::uint32_t value = number(buffer_, at, swapped);
                    if (code == 5 && kind == 'u')
                        replySerial = value;
                    // A string or path has its characters and a NUL after the length. Widening to
                    // size_t first keeps a huge length from wrapping to a small step, which would
                    // move the reading to a wrong place.
                    at += 4 + (kind == 'u' ? 0 : std::size_t{value} + 1);
                } else if (kind == 'g' && at < fieldsEnd) {
                    at += 1 + static_cast<unsigned char>(buffer_[at]) + 1;
                } else {
                    break;
                }
            }
            // Type 2 is a method's return, type 3 an error. Without a reply serial the optional is
            // empty and equals no serial.
            const bool ours = (type == 2 || type == 3) && replySerial == serial;
            Reply reply{type == 3, buffer_.substr(bodyAt, bodySize), swapped};
            // Done for a message that is not ours as well, or the next round would read the same
            // one again; the body was copied just before.
            buffer_.erase(0, bodyAt + bodySize);
            if (ours)
                return reply;
        }
    }

    Clock::time_point deadline_;
    FileDescriptor socket_;
    std::string buffer_;
    std::uint32_t serial_ = 0;
};

// Connects to a bus and says hello to it; what the bus is to the probe where
// that fails, nothing where the bus answered.
std::optional<Accessibility> greet(BusPeer& peer, const std::string& socket)
{
    switch (peer.open(socket)) {
    case BusPeer::Opened::Yes:
        break;
    case BusPeer::Opened::Refused:
        return Accessibility::Absent;
    case BusPeer::Opened::Silent:
        return Accessibility::Silent;
    }
    // A bus expects Hello before any other call. An error reply counts as an answer here, since
    // only the lack of a reply matters.
    if (!peer.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "Hello"))
        return Accessibility::Silent;
    return std::nullopt;
}

} // namespace

bool dbusPeerAnswers(const std::string& socket, std::chrono::milliseconds patience)
{
    const auto deadline = Clock::now() + patience;
    const FileDescriptor peer = connectTo(socket, deadline);
    // The handshake's first step: a NUL byte, then a question for the mechanisms
    // the peer takes, which it answers with a line.
    static constexpr char ask[] = "\0AUTH\r\n";
    // The explicit length keeps the leading NUL and leaves out only the one that ends the literal.
    if (!peer.valid() || !sendAll(peer.get(), std::string_view(ask, sizeof ask - 1), deadline))
        return false;
    char answer = 0;
    // A peer that closes the connection also wakes the wait, but recv then returns 0 and the
    // result is false.
    return waitFor(peer.get(), POLLIN, deadline) && ::recv(peer.get(), &answer, 1, 0) == 1;
}

Accessibility accessibilityAnswers(const std::string& sessionSocket,
                                   const std::string& accessibilityAddress,
                                   std::chrono::milliseconds patience)
{
    // Both connections below get this same deadline, so a slow session bus leaves less time for
    // the accessibility bus.
    const auto deadline = Clock::now() + patience;
    const std::string bus = "org.freedesktop.DBus";
    const std::string busPath = "/org/freedesktop/DBus";
    std::string address = accessibilityAddress;
    BusPeer session(deadline);
    if (address.empty()) {
        if (const auto failed = greet(session, sessionSocket))
            return *failed;
        // Asked first because a call to a name without an owner can make the bus start the
        // service, and a probe should only find what runs.
        const auto owned = session.call(bus, busPath, bus, "NameHasOwner", "org.a11y.Bus");
        if (!owned)
            return Accessibility::Silent;
        // A D-Bus boolean takes four bytes; the size check must come before number() reads them.
        if (owned->error || owned->body.size() < 4 ||
            BusPeer::number(owned->body, 0, owned->swapped) == 0)
            return Accessibility::Absent;
        const auto named =
            session.call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
        if (!named)
            return Accessibility::Silent;
        if (named->error || named->body.size() < 4)
            return Accessibility::Absent;
        const std::uint32_t size = BusPeer::number(named->body, 0, named->swapped);
        // The body is known to have at least four bytes here, so the subtraction cannot wrap.
        if (size > named->body.size() - 4)
            return Accessibility::Absent;
        address = named->body.substr(4, size);
    }
    const std::optional<std::string> socket = dbusSocketOf(address);
    if (!socket)
        return Accessibility::Absent;
    BusPeer accessibility(deadline);
    if (const auto failed = greet(accessibility, *socket))
        return *failed;
    // The registry answers any peer's ping, where it runs.
    if (!accessibility.call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                            "org.freedesktop.DBus.Peer", "Ping"))
        return Accessibility::Silent;
    return Accessibility::Answers;
}

std::string ibusAddress(const std::string& display)
{
    // A variable that is set but empty is treated like one that is not set.
    if (const char* address = std::getenv("IBUS_ADDRESS"); address != nullptr && *address != '\0')
        return address;
    const auto name = parseXDisplayName(display);
    std::string machine = firstLine("/etc/machine-id");
    if (machine.empty())
        machine = firstLine("/var/lib/dbus/machine-id");
    if (!name || machine.empty())
        return {};
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_CONFIG_HOME falls back to .config in the home directory; without HOME either,
    // the folder stays empty and the search ends.
    std::string folder = config != nullptr && *config != '\0' ? config
                         : home != nullptr                    ? std::string(home) + "/.config"
                                                              : std::string();
    if (folder.empty())
        return {};
    // The file is named after machine, host and display number: machine id "abc", no host and
    // number 0 give "abc-unix-0".
    const std::string text = beginningOf(folder + "/ibus/bus/" + machine + "-" +
                                         (name->host.empty() ? "unix" : name->host) + "-" +
                                         std::to_string(name->number));
    constexpr std::string_view key = "IBUS_ADDRESS=";
    for (std::size_t at = 0; at < text.size();) {
        // The min lets a last line without a newline end at the end of the text.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        // The key counts only at the start of a line, so a line that merely mentions it further on
        // is passed over.
        if (text.compare(at, key.size(), key) == 0)
            return text.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return {};
}

} // namespace kelvo
