/*
 * Looks up whether any screen's tray selection has an owner, waiting for the X server's answers.
 * The selection atoms are fetched on the first call that finds an X11 connection and reused
 * afterwards, while the owners are asked for anew on each call, so a tray that starts or ends
 * later shows in the next result.
 */
#include "system/tray/TraySelection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace kelvo {

namespace {

// The tray manager selection of every screen, asked for once.
std::vector<xcb_atom_t> traySelections(xcb_connection_t* connection)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    // All requests go out before the first reply is awaited, so several screens cost about one
    // round trip.
    for (int screen = 0; screen < screens; ++screen) {
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        cookies.push_back(
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()));
    }
    std::vector<xcb_atom_t> atoms;
    for (const auto cookie : cookies) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
        // A failed request leaves no entry, so positions in the result need not be screen numbers.
        if (reply)
            atoms.push_back(reply->atom);
    }
    return atoms;
}

} // namespace

bool xembedTrayPresent()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The offscreen platform answers as an X11 one but has no connection.
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return false;
    // Initialised after the null check, so a call without a connection does not fix an empty list.
    static const std::vector<xcb_atom_t> selections = traySelections(connection);
    for (const xcb_atom_t selection : selections) {
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(connection,
                                          xcb_get_selection_owner(connection, selection), nullptr),
            &std::free);
        if (owner && owner->owner != XCB_NONE)
            return true;
    }
    return false;
}

} // namespace kelvo
