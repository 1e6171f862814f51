#pragma once

#include <array>
#include <string>
#include <vector>

namespace kelvo {

/// A control of the window, by the name it is known by, and where it is on the
/// screen: x, y, width, height. A hidden control has the place it would be shown at.
struct ControlPlace {
    std::string name;
    std::array<int, 4> rect{};
    bool shown = false;
};

/// What the test build reports after every tick and handler.
struct StateSnapshot {
    long long ticks = 0;
    bool visible = false;
    bool editor = false;
    std::string tip;
    int level = 0;
    std::array<int, 3> meters{};
    std::vector<std::string> entries;
    std::vector<int> flags;
    std::vector<std::string> errors;
    int clientX = 0;
    int clientY = 0;
    /// Whether client is a place on the screen; where the window system tells a
    /// window nothing of its place (Wayland), it is relative to the window's
    /// top-left corner, whose place on the screen only the compositor knows.
    bool clientOnScreen = true;
    /// Where an XEmbed tray shows the icon: x, y, width, height; zeros while none
    /// shows it (a tray that speaks D-Bus places the icon itself and tells nobody).
    std::array<int, 4> tray{};
    /// "dbus" or "xembed": the protocol that carries the icon; empty until known.
    std::string trayProtocol;
    /// "service/path" of the D-Bus item once a tray's watcher has taken it.
    std::string trayItem;
    std::vector<ControlPlace> controls;
    /// Whether the program is the active one (a window of its own has the
    /// keyboard focus), as the program itself sees it.
    bool active = false;
    /// How often the window went from hidden to shown or back since the start,
    /// counted from one line to the next.
    long long toggles = 0;
    /// Whether the tray icon asks for attention: an alarm lasts.
    bool attention = false;
};

/// The snapshot as one line of JSON (no line end), keys in a fixed order. Text
/// that is not UTF-8 is shown with U+FFFD in its place.
std::string stateLine(const StateSnapshot& state);

} // namespace kelvo
