#include "platform/tray/TrayPresence.h"

#include "platform/tray/TrayProtocol.h"
#include "platform/tray/TraySelection.h"

#include <cstdio>
#include <utility>

namespace kelvo {

TrayPresence::TrayPresence(std::function<bool()> available,
                           std::function<void(const std::string&)> say, QObject* parent)
    : QObject(parent), available_(std::move(available)), say_(std::move(say))
{
    connect(&timer_, &QTimer::timeout, this, &TrayPresence::check);
    timer_.start(1000);
    // First look once the event loop runs: asking D-Bus and the X server here
    // would hold up the icon's own way into the tray at start-up.
    QTimer::singleShot(0, this, &TrayPresence::check);
}

void TrayPresence::check()
{
    const bool present = available_();
    // Once a tray is there, Qt itself brings the icon back after a tray restart;
    // asking the X server every second from then on would only cost wake-ups.
    if (present)
        timer_.stop();
    if (present == present_)
        return;
    present_ = present;
    say_(present ? "kelvo: notification area found, the icon is shown there"
                 : "kelvo: no notification area (system tray) found; the icon will appear "
                   "as soon as one starts");
}

TrayPresence* watchTrayPresence(QObject* parent)
{
    return new TrayPresence(
        // Not QSystemTrayIcon::isSystemTrayAvailable(): that builds a platform tray
        // icon at every call, and on D-Bus desktops leaves some of it behind.
        [] { return trayIconsUseDBus() || xembedTrayPresent(); },
        [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }, parent);
}

} // namespace kelvo
