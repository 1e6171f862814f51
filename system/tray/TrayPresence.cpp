/*
 * Turns repeated looks for a tray into a signal at the first known answer and at each change after
 * it. An unknown answer leaves the state untouched.
 */
#include "system/tray/TrayPresence.h"

#include "system/tray/TrayIcon.h"
#include "system/tray/TrayLog.h"

#include <QTimer>
#include <utility>

namespace kelvo {

TrayPresence::TrayPresence(std::function<std::optional<bool>()> available,
                           std::function<void(const std::string&)> say, QObject* parent)
    : QObject(parent), available_(std::move(available)), say_(std::move(say))
{
    // Deferred to the event loop, so the caller can connect to presenceChanged before this look
    // emits it.
    QTimer::singleShot(0, this, &TrayPresence::check);
}

void TrayPresence::check()
{
    const std::optional<bool> known = available_();
    if (!known)
        return;
    const bool first = !known_;
    known_ = true;
    if (*known == present_ && !first)
        return;
    // present_ starts as true: a first look that finds a tray emits the signal but logs nothing,
    // while a first "no" does both.
    if (*known != present_)
        say_(*known ? "Infobereich gefunden, das Symbol wird dort gezeigt"
                    : "Kein Infobereich (System-Tray) gefunden; das Symbol erscheint, sobald "
                      "einer startet");
    present_ = *known;
    emit presenceChanged(present_);
}

TrayPresence* watchTrayPresence(const TrayIcon& icon, QObject* parent)
{
    // The icon is held by reference and must outlive the last check.
    auto* presence = new TrayPresence(
        // Known from what the trays told, without asking anyone.
        [&icon] { return icon.trayPresent(); },
        [](const std::string& line) {
            qCWarning(lcTray).noquote() << QString::fromStdString(line);
        },
        parent);
    QObject::connect(&icon, &TrayIcon::trayChanged, presence, &TrayPresence::check);
    return presence;
}

} // namespace kelvo
