/*
 * Tracks the tray owner of each screen without blocking on the X server. Requests are queued with
 * a callback, and a timer polls for their replies: the atoms come first, and the last of them
 * starts the owner queries. From then on native X events update the same owner list through
 * setOwner, which also schedules the changed signal. Docking sends a message to the first owner
 * found, and errors from requests about foreign windows are matched by sequence number and kept
 * from Qt.
 */
#include "system/tray/XEmbedTray.h"

#include "system/tray/TrayLog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace kelvo {

namespace {

// The tray protocol's request to take a window (its opcode SYSTEM_TRAY_REQUEST_DOCK).
constexpr quint32 requestDock = 0;
// An answer is looked for again after this long at first, less often the longer
// it takes (a stopped server), at most twice a second.
constexpr int firstPoll = 1;
// Doubling from 1 ms gives 2, 4 and so on to 256, then 500 instead of 512.
constexpr int slowestPoll = 500;
// How many requests about other clients' windows are kept in mind for their errors.
constexpr std::size_t requestsKept = 16;

xcb_intern_atom_cookie_t internAtom(xcb_connection_t* connection, const std::string& name)
{
    return xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str());
}

// A failed request yields 0, which the rest of the code reads as an atom that is not available.
quint32 atomOf(void* reply)
{
    return reply != nullptr ? static_cast<xcb_intern_atom_reply_t*>(reply)->atom : 0;
}

} // namespace

XEmbedTray::XEmbedTray(QObject* parent) : QObject(parent)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The offscreen platform answers as an X11 one but has no connection.
    connection_ = x11 != nullptr ? x11->connection() : nullptr;
    if (connection_ == nullptr) {
        known_ = true;
        return;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    connect(&poll_, &QTimer::timeout, this, &XEmbedTray::collect);

    const int screens = xcb_setup_roots_length(xcb_get_setup(connection_));
    // Sized before any request goes out, because the callbacks and the event filter index both
    // lists by screen.
    selections_.assign(static_cast<std::size_t>(screens), 0);
    owners_.assign(static_cast<std::size_t>(screens), 0);
    ask(internAtom(connection_, "MANAGER").sequence,
        [this](void* reply) { managerAtom_ = atomOf(reply); });
    ask(internAtom(connection_, "_NET_SYSTEM_TRAY_OPCODE").sequence,
        [this](void* reply) { opcodeAtom_ = atomOf(reply); });
    for (std::size_t screen = 0; screen < selections_.size(); ++screen) {
        const bool last = screen + 1 == selections_.size();
        ask(internAtom(connection_, "_NET_SYSTEM_TRAY_S" + std::to_string(screen)).sequence,
            [this, screen, last](void* reply) {
                selections_[screen] = atomOf(reply);
                // Answers come in the order asked: the atoms are all there now.
                if (last)
                    askOwners();
            });
    }
}

XEmbedTray::~XEmbedTray()
{
    if (connection_ != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

quint32 XEmbedTray::manager() const
{
    // With trays on several screens the lowest screen number wins.
    const auto owner = std::find_if(owners_.begin(), owners_.end(), [](quint32 w) { return w; });
    return owner != owners_.end() ? *owner : 0;
}

void XEmbedTray::ask(unsigned int sequence, std::function<void(void* reply)> take)
{
    pending_.push_back({sequence, std::move(take)});
    // Without the flush the request could stay in the output buffer while the timer polls for its
    // reply.
    xcb_flush(connection_);
    if (!poll_.isActive())
        poll_.start(firstPoll);
}

void XEmbedTray::collect()
{
    // Callbacks run only after the loop, since one may call ask, which appends to pending_ and
    // would invalidate the iterator.
    std::vector<std::pair<std::function<void(void*)>, void*>> answered;
    for (auto it = pending_.begin(); it != pending_.end();) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Zero means not answered yet. An answer that is an error leaves reply null, and its
        // callback still runs, so that the chain of questions goes on.
        if (xcb_poll_for_reply(connection_, it->sequence, &reply, &error) == 0) {
            ++it;
            continue;
        }
        if (error != nullptr)
            qCDebug(lcTray) << "Der X-Server lehnt eine Frage nach dem Infobereich ab, Fehler"
                            << error->error_code;
        std::free(error);
        answered.emplace_back(std::move(it->take), reply);
        it = pending_.erase(it);
    }
    // The reply is freed right after its callback, which must therefore copy what it needs.
    for (auto& [take, reply] : answered) {
        take(reply);
        std::free(reply);
    }
    if (pending_.empty())
        poll_.stop();
    else if (answered.empty())
        poll_.setInterval(std::min(poll_.interval() * 2, slowestPoll));
    else
        poll_.setInterval(firstPoll);
}

void XEmbedTray::askOwners()
{
    for (std::size_t screen = 0; screen < selections_.size(); ++screen) {
        const bool last = screen + 1 == selections_.size();
        ask(xcb_get_selection_owner(connection_, selections_[screen]).sequence,
            [this, screen, last](void* reply) {
                // A tray that announced itself meanwhile is newer than this answer.
                if (reply != nullptr && owners_[screen] == 0)
                    setOwner(screen, static_cast<xcb_get_selection_owner_reply_t*>(reply)->owner);
                // Until here setOwner stays silent, so the first round ends in one signal, sent
                // even when no tray was found.
                if (last && !known_) {
                    known_ = true;
                    emit changed();
                }
            });
    }
}

void XEmbedTray::setOwner(std::size_t screen, quint32 window)
{
    if (owners_[screen] == window)
        return;
    owners_[screen] = window;
    if (window != 0) {
        // Its window's end is how a tray that crashes is noticed.
        const quint32 events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // The window may already be gone. The error then comes back through the event filter,
        // which clears the owner again.
        remember(
            xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &events).sequence);
        xcb_flush(connection_);
    }
    // Several changes before the event loop runs again lead to one signal: if a tray ends and its
    // successor appears, listeners see only the successor in manager().
    if (!known_ || telling_)
        return;
    // After Qt has seen the event too: its own view of the tray (the visual an
    // icon window is made in) is then up to date.
    telling_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a change made while listeners run schedules another
            // one.
            telling_ = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

void XEmbedTray::remember(unsigned int sequence)
{
    // The oldest entry is at the front and drops out first; an error for a forgotten request goes
    // on to Qt.
    aboutOthers_.push_back(sequence);
    if (aboutOthers_.size() > requestsKept)
        aboutOthers_.erase(aboutOthers_.begin());
}

void XEmbedTray::dock(quint32 window)
{
    const quint32 tray = manager();
    // Without a tray or the opcode atom nothing is sent, and the caller is not told.
    if (tray == 0 || opcodeAtom_ == 0)
        return;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = tray;
    request.type = opcodeAtom_;
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = requestDock;
    request.data.data32[2] = window;
    // With an empty event mask the server delivers the message to the client that created the tray
    // window.
    remember(xcb_send_event(connection_, 0, tray, XCB_EVENT_MASK_NO_EVENT,
                            reinterpret_cast<const char*>(&request))
                 .sequence);
    xcb_flush(connection_);
}

bool XEmbedTray::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as the tray's announcement is: 161 becomes
    // 33, the client message type.
    switch (event->response_type & ~0x80) {
    case 0: {
        // An error about a tray window that was gone: the tray went meanwhile.
        const auto* error = static_cast<const xcb_generic_error_t*>(message);
        const bool ours =
            std::any_of(aboutOthers_.begin(), aboutOthers_.end(), [error](unsigned int s) {
                // Errors carry only the low 16 bits of the sequence number, so request 65541 is
                // reported as 5.
                return static_cast<uint16_t>(s) == error->sequence;
            });
        if (ours && error->error_code == XCB_WINDOW) {
            for (std::size_t screen = 0; screen < owners_.size(); ++screen) {
                if (owners_[screen] == error->resource_id)
                    setOwner(screen, 0);
            }
        }
        // Returning true keeps the error from Qt, whatever its code, but only for remembered
        // requests.
        return ours;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto* announcement = static_cast<const xcb_client_message_event_t*>(message);
        if (managerAtom_ == 0 || announcement->type != managerAtom_ || announcement->format != 32)
            break;
        // The second data field names the selection and the third the window now owning it.
        // Selections whose atom is 0 are skipped.
        for (std::size_t screen = 0; screen < selections_.size(); ++screen) {
            if (selections_[screen] != 0 && announcement->data.data32[1] == selections_[screen])
                setOwner(screen, announcement->data.data32[2]);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* end = static_cast<const xcb_destroy_notify_event_t*>(message);
        // The search goes on after a match, as one window may own the selections of several
        // screens.
        for (std::size_t screen = 0; screen < owners_.size(); ++screen) {
            if (owners_[screen] == end->window)
                setOwner(screen, 0);
        }
        break;
    }
    default:
        break;
    }
    // Events other than the remembered errors pass on to Qt, which needs them for its own view of
    // the tray.
    return false;
}

} // namespace kelvo
