#include "system/tray/TrayPresence.h"

#include "system/tray/TrayIcon.h"
#include "system/tray/TrayLog.h"
#include "system/tray/TraySelection.h"

#include <utility>

namespace kelvo {

TrayPresence::TrayPresence(std::function<std::optional<bool>()> available,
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
    const std::optional<bool> known = available_();
    if (!known)
        return;
    const bool present = *known;
    // Once a tray is there, the icon comes back by itself after a tray restart;
    // asking the X server every second from then on would only cost wake-ups.
    if (present)
        timer_.stop();
    else if (!timer_.isActive())
        timer_.start();
    const bool first = !known_;
    known_ = true;
    if (present == present_ && !first)
        return;
    if (present != present_)
        say_(present ? "Infobereich gefunden, das Symbol wird dort gezeigt"
                     : "Kein Infobereich (System-Tray) gefunden; das Symbol erscheint, sobald "
                       "einer startet");
    present_ = present;
    emit presenceChanged(present);
}

TrayPresence* watchTrayPresence(const TrayIcon& icon, QObject* parent)
{
    auto* presence = new TrayPresence(
        // Not QSystemTrayIcon::isSystemTrayAvailable(): that builds a platform tray
        // icon at every call, and would settle Qt's choice of tray protocol.
        [&icon]() -> std::optional<bool> {
            if (icon.protocol().empty())
                return std::nullopt;
            return icon.dbusTrayPresent() || xembedTrayPresent();
        },
        [](const std::string& line) {
            qCWarning(lcTray).noquote() << QString::fromStdString(line);
        },
        parent);
    QObject::connect(&icon, &TrayIcon::trayChanged, presence, &TrayPresence::check);
    return presence;
}

} // namespace kelvo
