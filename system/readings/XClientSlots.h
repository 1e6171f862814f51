#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace kelvo {

/// The client slots of an X display, counted through the X-Resource extension
/// on a connection of the reader's own. That connection is not counted: without
/// it the slot would be free for any other program.
///
/// The counts are asked for ahead, two at a time: a read takes the answer to a
/// query sent earlier, and the read that takes the second answer sends the
/// next two. A tick reads twice, so its reads take the counts asked for at the
/// end of the tick before, answered while the program slept. Waiting for a
/// fresh answer instead costs a context switch a read: the server has to run
/// before the reply exists.
///
/// A read never waits for the X server more than a moment: an answer that has
/// not come (a stopped or hung server) makes that read 0, and no more queries
/// are sent until it has come. The connection is made in a thread of its own,
/// as a server may be stopped, slow or full when it is asked; while it cannot
/// be made, or after it broke, it is tried again at most every `retry`. What a
/// server says when it refuses the connection goes to the log, not to stderr.
class XClientSlots {
public:
    /// Whether the X server of a display runs now, found without connecting to
    /// it; called from a thread of the reader's own.
    using ServerCheck = std::function<bool(const std::string& display)>;
    /// The time retries are counted in; a test passes a clock it moves itself.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /// Counts the clients of `display` (none when empty). `serverRunning` is asked
    /// before each attempt to connect, in the attempt's thread, so that a server
    /// some desktops start only when a client connects is not started by
    /// counting; while it says no, it is asked again every tenth retry. Leave it
    /// empty where the server is known to run.
    XClientSlots(std::string display, ServerCheck serverRunning,
                 std::chrono::milliseconds retry = std::chrono::seconds(3),
                 Clock now = std::chrono::steady_clock::now);
    ~XClientSlots();
    XClientSlots(const XClientSlots&) = delete;
    XClientSlots& operator=(const XClientSlots&) = delete;

    /// Free share of the display's client slots in whole percent; 0 when the
    /// clients cannot be counted now.
    int percent();

private:
    static constexpr std::size_t ahead = 2;
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };
    using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;
    struct Attempt;

    bool connected();
    void startAttempt();
    /// Tells of a refused connection: a warning the first time, then in the debug log.
    void refused(const std::string& reason);

    std::string display_;
    ServerCheck serverRunning_;
    std::chrono::milliseconds retry_;
    Clock now_;
    std::chrono::steady_clock::time_point nextAttempt_{};
    /// The attempt to connect under way in its thread, if any.
    std::shared_ptr<Attempt> attempt_;
    /// No attempt is made any more: no display, or one that cannot count.
    bool givenUp_ = false;
    /// The server refused the last attempt.
    bool refusedBefore_ = false;

    Connection connection_;
    std::uint32_t resourceIdMask_ = 0;
    /// Sequence numbers of the queries sent ahead; the next read takes
    /// `outstanding_[next_]`.
    std::array<unsigned int, ahead> outstanding_{};
    std::size_t next_ = 0;
    /// The last read found no answer: the next one does not wait for it.
    bool late_ = false;
};

} // namespace kelvo
