#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

/// An X display name, "[host]:number[.screen]".
struct XDisplayName {
    std::string host; // empty, or "unix", for a display on this machine
    int number = 0;

    bool local() const { return host.empty() || host == "unix"; }
};

/// The parts of a display name; nothing for a name that names no display.
std::optional<XDisplayName> parseXDisplayName(std::string_view name);

/// Whether a command line, its arguments separated by NUL bytes as
/// /proc/PID/cmdline gives it, runs an X server: its program's file name begins
/// with "X" (Xorg, Xvfb, Xwayland, Xephyr …). With a display number, one of its
/// arguments must also name that display (":N").
bool isXServerCommand(std::string_view commandLine, std::optional<int> display = std::nullopt);

/// The process id a display's lock file (/tmp/.X<N>-lock) names: ten characters,
/// the number right-aligned, then a newline (X servers) or a NUL byte (wlroots'
/// Xwayland); nothing for any other content.
std::optional<std::uint64_t> lockFilePid(std::string_view lockFile);

} // namespace kelvo
