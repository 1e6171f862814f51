#include "platform/LinuxReadings.h"

#include "monitor/ReadingText.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

namespace kelvo {

namespace {

xcb_connection_t* applicationConnection()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

LinuxReadings::LinuxReadings() : LinuxReadings(applicationConnection()) {}

LinuxReadings::LinuxReadings(xcb_connection_t* shared)
    : ownConnection_(shared ? nullptr : xcb_connect(nullptr, nullptr)),
      clientSlots_(shared ? shared : ownConnection_)
{}

LinuxReadings::~LinuxReadings()
{
    // Disconnecting also frees the error object of a connection that failed.
    if (ownConnection_)
        xcb_disconnect(ownConnection_);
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
