/*
 * Turns the free shares of memory, tasks and X client slots into text, one call for each figure.
 * The X connection is opened and owned here.
 */
#include "platform/readings/LinuxReadings.h"

#include "core/ReadingText.h"

#include <xcb/xcb.h>

namespace kelvo {

void LinuxReadings::Disconnect::operator()(xcb_connection_t* connection) const
{
    // Disconnecting also frees the error object of a connection that failed.
    xcb_disconnect(connection);
}

// Only a non-empty name is passed on; a null one makes xcb use DISPLAY. connection_ has to be
// initialised before clientSlots_, which borrows its raw pointer.
LinuxReadings::LinuxReadings(const std::string& display)
    : connection_(xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr)),
      clientSlots_(connection_.get())
{}

std::string LinuxReadings::freeSysRes()
{
    return readingText(memory_.percent());
}

std::string LinuxReadings::freeUsrRes()
{
    return readingText(tasks_.percent());
}

std::string LinuxReadings::freeGdiRes()
{
    return readingText(clientSlots_.percent());
}

} // namespace kelvo
