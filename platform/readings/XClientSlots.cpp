#include "platform/readings/XClientSlots.h"

#include "core/ClientSlots.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sched.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace kelvo {

namespace {

using Reply = std::unique_ptr<xcb_res_query_clients_reply_t, decltype(&std::free)>;

/// The reply to a query sent earlier; normally it is there already. When it is
/// not (the first reads, a busy server), it is looked for without blocking,
/// handing the processor over in between (the server may be waiting for it):
/// waiting in poll() puts the thread to sleep and has it woken again, several
/// context switches. Only a server slow to answer is waited for.
Reply takeReply(xcb_connection_t* connection, unsigned int sequence)
{
    constexpr auto patience = std::chrono::microseconds(1000);
    // The error is taken here, so that it never reaches an event queue.
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(connection, sequence, &reply, &error)) {
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        while (!xcb_poll_for_reply(connection, sequence, &reply, &error)) {
            if (std::chrono::steady_clock::now() > giveUp) {
                reply = xcb_res_query_clients_reply(connection, {sequence}, &error);
                break;
            }
            sched_yield();
        }
    }
    std::free(error);
    return Reply(static_cast<xcb_res_query_clients_reply_t*>(reply), &std::free);
}

} // namespace

XClientSlots::XClientSlots(xcb_connection_t* connection) : connection_(connection) {}

int XClientSlots::percent()
{
    if (!canCount())
        return 0;
    const Reply reply = takeReply(connection_, outstanding_[next_]);
    next_ = (next_ + 1) % ahead;
    if (next_ == 0)
        sendQueries();
    // Nothing here asks for events, but the server sends a few to everyone
    // (keyboard mapping changes); they are dropped so they do not pile up.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_))
        std::free(event);
    if (!reply)
        return 0;
    return freeClientSlots(reply->num_clients, *resourceIdMask_);
}

void XClientSlots::sendQueries()
{
    for (unsigned int& sequence : outstanding_)
        sequence = xcb_res_query_clients(connection_).sequence;
    // Sent at once and together: each write wakes the server, which may take
    // the processor from us there and then.
    xcb_flush(connection_);
}

bool XClientSlots::canCount()
{
    // Asked once: a connection that breaks later fails its replies instead.
    // The first two counts are asked for as soon as they can be.
    if (!checked_) {
        checked_ = true;
        if (!connection_ || xcb_connection_has_error(connection_))
            return false;
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(connection_, &xcb_res_id);
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        if (extension && extension->present && setup) {
            resourceIdMask_ = setup->resource_id_mask;
            sendQueries();
        }
    }
    return resourceIdMask_.has_value();
}

} // namespace kelvo
