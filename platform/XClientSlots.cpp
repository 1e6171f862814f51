#include "platform/XClientSlots.h"

#include "platform/ClientSlots.h"

#include <cstdlib>
#include <memory>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace kelvo {

XClientSlots::XClientSlots(xcb_connection_t* connection) : connection_(connection) {}

int XClientSlots::percent()
{
    if (!canCount())
        return 0;
    // The error is taken here, so that it never reaches the event queue of a
    // connection shared with the toolkit.
    xcb_generic_error_t* error = nullptr;
    const std::unique_ptr<xcb_res_query_clients_reply_t, decltype(&std::free)> reply(
        xcb_res_query_clients_reply(connection_, xcb_res_query_clients(connection_), &error),
        &std::free);
    std::free(error);
    if (!reply)
        return 0;
    return freeClientSlots(reply->num_clients, *resourceIdMask_);
}

bool XClientSlots::canCount()
{
    // Asked once: a connection that breaks later fails its replies instead.
    if (!checked_) {
        checked_ = true;
        if (!connection_ || xcb_connection_has_error(connection_))
            return false;
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(connection_, &xcb_res_id);
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        if (extension && extension->present && setup)
            resourceIdMask_ = setup->resource_id_mask;
    }
    return resourceIdMask_.has_value();
}

} // namespace kelvo
