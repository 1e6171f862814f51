#pragma once

namespace kelvo {

/// Where the notification-area icon is shown.
enum class TrayRoute {
    /// Not yet known: the trays have still to answer at start.
    Undecided,
    /// As a StatusNotifierItem, in a tray that speaks D-Bus.
    DBus,
    /// As an XEmbed icon, in the X display's notification area.
    XEmbed,
};

/// What the program knows of the trays of the session.
struct TrayFacts {
    /// The StatusNotifierWatcher on the session bus, through which a tray that
    /// speaks D-Bus finds its items.
    enum class Watcher {
        /// Asked, and not yet overdue with the answer.
        Asking,
        /// Asked, and overdue: hung, or too busy to answer.
        Silent,
        /// None there, or no session bus (any more).
        None,
        /// There, with no tray (host) behind it to show its items.
        WithoutHost,
        /// There, with a tray behind it.
        WithHost,
    };
    /// The item's registration with the watcher.
    enum class Item {
        Withdrawn,
        /// Sent, the answer not yet overdue.
        Registering,
        /// Sent, and the answer overdue; it may still come.
        Overdue,
        Registered,
        /// Answered with an error, or the item could not go on the bus.
        Refused,
    };

    Watcher watcher = Watcher::Asking;
    Item item = Item::Withdrawn;
    /// Whether the program runs on X11, where an XEmbed tray can take the icon.
    bool xembedPossible = false;
};

/// What to do with the icon.
struct TrayDecision {
    /// Whether the item is to be registered with the watcher (and stay so).
    bool publish = false;
    TrayRoute route = TrayRoute::Undecided;
};

/// The icon goes to a tray that speaks D-Bus once that tray's watcher has taken
/// the item, and otherwise to the XEmbed tray. While a watcher or a registration
/// is still within its time to answer, the icon stays where it is, so that it
/// does not flit from one tray to the other at start or when a panel restarts.
/// Without X11 the D-Bus tray is the only one there is.
TrayDecision decideTray(const TrayFacts& facts, TrayRoute current);

} // namespace kelvo
