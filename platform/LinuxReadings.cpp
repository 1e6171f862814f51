#include "platform/LinuxReadings.h"

#include "monitor/ReadingText.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace kelvo {

namespace {

/// The display the application runs on (it may have been named by -display);
/// null where it does not run on X.
const char* applicationDisplay()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    return display ? DisplayString(display) : nullptr;
}

} // namespace

LinuxReadings::LinuxReadings()
    : connection_(xcb_connect(applicationDisplay(), nullptr)), clientSlots_(connection_)
{}

LinuxReadings::~LinuxReadings()
{
    // Disconnecting also frees the error object of a connection that failed.
    xcb_disconnect(connection_);
}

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
