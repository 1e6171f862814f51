#include "system/readings/XClientSlots.h"

#include "core/Log.h"
#include "system/readings/ClientSlots.h"
#include "system/readings/QuietConnect.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <sched.h>
#include <system_error>
#include <thread>
#include <utility>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace kelvo {

namespace {

using Reply = std::unique_ptr<xcb_res_query_clients_reply_t, decltype(&std::free)>;

/// How long a read waits for an answer that is not there yet, in real time.
constexpr auto patience = std::chrono::microseconds(1000);
/// How many retries pass before a server found not running is looked for again.
constexpr int notRunningRetries = 9;

template <std::size_t n>
void sendQueries(xcb_connection_t* connection, std::array<unsigned int, n>& outstanding)
{
    for (unsigned int& sequence : outstanding)
        sequence = xcb_res_query_clients(connection).sequence;
    // Sent at once and together: each write wakes the server, which may take
    // the processor from us there and then.
    xcb_flush(connection);
}

} // namespace

void XClientSlots::Disconnect::operator()(xcb_connection_t* connection) const
{
    // Replies still outstanding go with the connection; disconnecting also
    // frees the error object of a connection that failed.
    xcb_disconnect(connection);
}

/// One attempt to connect, shared by the reader and the thread making it, so
/// that a reader gone meanwhile leaves the connection to be closed with it.
struct XClientSlots::Attempt {
    std::mutex mutex;
    bool done = false;
    /// The server was looked for and not found: no connection was tried.
    bool notRunning = false;
    Connection connection;
    /// Known when the display can count its clients.
    std::optional<std::uint32_t> resourceIdMask;
    std::array<unsigned int, ahead> outstanding{};

    /// The server's reason, where it refused the connection.
    std::string refusal;

    static void run(const std::shared_ptr<Attempt>& attempt, const std::string& display,
                    const ServerCheck& serverRunning)
    {
        // Looked for in this thread, off the reader's: looking opens files in
        // /tmp that any local user can put there, and may read every
        // process's command line.
        if (serverRunning && !serverRunning(display)) {
            const std::lock_guard lock(attempt->mutex);
            attempt->notRunning = true;
            attempt->done = true;
            return;
        }
        QuietConnection made = connectQuietly(display);
        Connection connection(made.connection);
        std::optional<std::uint32_t> mask;
        std::array<unsigned int, ahead> outstanding{};
        if (!xcb_connection_has_error(connection.get())) {
            // A round trip, so it is asked here; the reader gets the answer kept.
            const xcb_query_extension_reply_t* extension =
                xcb_get_extension_data(connection.get(), &xcb_res_id);
            const xcb_setup_t* setup = xcb_get_setup(connection.get());
            if (extension && extension->present && setup) {
                mask = setup->resource_id_mask;
                // The first counts are asked for at once, to be there for the first read.
                sendQueries(connection.get(), outstanding);
            }
        }
        const std::lock_guard lock(attempt->mutex);
        attempt->connection = std::move(connection);
        attempt->resourceIdMask = mask;
        attempt->outstanding = outstanding;
        attempt->refusal = std::move(made.refusal);
        attempt->done = true;
    }
};

XClientSlots::XClientSlots(std::string display, ServerCheck serverRunning,
                           std::chrono::milliseconds retry, Clock now)
    : display_(std::move(display)), serverRunning_(std::move(serverRunning)), retry_(retry),
      now_(std::move(now))
{
    givenUp_ = display_.empty();
    if (!givenUp_)
        startAttempt();
}

XClientSlots::~XClientSlots() = default;

int XClientSlots::percent()
{
    if (!connected())
        return 0;
    // The error is taken here, so that it never reaches an event queue.
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    bool answered = xcb_poll_for_reply(connection_.get(), outstanding_[next_], &reply, &error);
    // Normally the answer is there. A busy server gets a moment, handed the
    // processor in between (it may be waiting for it): waiting in poll() would
    // put the thread to sleep and have it woken again, several context switches.
    // A server that is late again is not waited for.
    if (!answered && !late_) {
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        while (!(answered =
                     xcb_poll_for_reply(connection_.get(), outstanding_[next_], &reply, &error)) &&
               std::chrono::steady_clock::now() < giveUp)
            sched_yield();
    }
    std::free(error);
    late_ = !answered;
    if (!answered)
        return 0;
    const Reply answer(static_cast<xcb_res_query_clients_reply_t*>(reply), &std::free);
    next_ = (next_ + 1) % ahead;
    if (next_ == 0)
        sendQueries(connection_.get(), outstanding_);
    // Nothing here asks for events, but the server sends a few to everyone
    // (keyboard mapping changes); they are dropped so they do not pile up.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_.get()))
        std::free(event);
    if (!answer || answer->num_clients == 0)
        return 0;
    // The reader's own connection is one of them.
    return freeClientSlots(answer->num_clients - 1, resourceIdMask_);
}

bool XClientSlots::connected()
{
    if (connection_ && !xcb_connection_has_error(connection_.get()))
        return true;
    if (connection_) {
        connection_.reset();
        nextAttempt_ = now_() + retry_;
    }
    if (attempt_) {
        std::unique_lock lock(attempt_->mutex);
        if (!attempt_->done)
            return false;
        const bool notRunning = attempt_->notRunning;
        Connection made = std::move(attempt_->connection);
        const std::optional<std::uint32_t> mask = attempt_->resourceIdMask;
        const auto outstanding = attempt_->outstanding;
        const std::string refusal = attempt_->refusal;
        lock.unlock();
        attempt_.reset();
        // Looking for the server may mean reading every process's command
        // line: a server that is not there is looked for again only now and then.
        if (notRunning) {
            nextAttempt_ += notRunningRetries * retry_;
            return false;
        }
        if (xcb_connection_has_error(made.get())) {
            if (!refusal.empty())
                refused(refusal);
            return false;
        }
        // A display that cannot count never will; its slot is given back.
        if (!mask) {
            givenUp_ = true;
            return false;
        }
        if (refusedBefore_ && logDebugWanted(LogArea::Readings))
            logDebug(LogArea::Readings,
                     "Der X-Server " + display_ + " nimmt die Verbindung für den GDI-Wert an");
        refusedBefore_ = false;
        connection_ = std::move(made);
        resourceIdMask_ = *mask;
        outstanding_ = outstanding;
        next_ = 0;
        late_ = false;
        return true;
    }
    if (!givenUp_ && now_() >= nextAttempt_)
        startAttempt();
    return false;
}

void XClientSlots::refused(const std::string& reason)
{
    // Said once while it lasts: the connection is asked for again every retry.
    if (!refusedBefore_) {
        const bool full = reason.find("Maximum number of clients") != std::string::npos;
        logWarning(LogArea::Readings,
                   "Der X-Server " + display_ +
                       (full ? " hat keine Verbindung mehr frei" : " weist die Verbindung ab") +
                       "; der GDI-Wert zeigt 0 %, bis er eine annimmt");
    }
    refusedBefore_ = true;
    if (logDebugWanted(LogArea::Readings))
        logDebug(LogArea::Readings, "Der X-Server " + display_ + " sagt: " + reason);
}

void XClientSlots::startAttempt()
{
    nextAttempt_ = now_() + retry_;
    auto attempt = std::make_shared<Attempt>();
    try {
        std::thread(Attempt::run, attempt, display_, serverRunning_).detach();
    } catch (const std::system_error&) {
        return; // no thread to be had now: tried again later
    }
    attempt_ = std::move(attempt);
}

} // namespace kelvo
