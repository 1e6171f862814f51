#pragma once

#include "core/FileDescriptor.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

/// The files by which a desktop session's copy of the program is found, in the
/// user's runtime directory: a lock the copy holds for as long as it runs (the
/// kernel lets go of it when the process ends, however it ends), and the socket
/// it listens on for later starts. Where the user has something else at either
/// (a directory, a link), it is left alone and the next place is taken
/// ("kelvo-x0-2.lock"); the lock names a socket not at its own place.
struct SessionPlace {
    std::string lock;
    std::string socket;
};

/// The name of a session, from the display it shows on: its Wayland display where
/// there is one (a copy that runs through Xwayland belongs to it too), else its X
/// display without the screen ("x0" for ":0", "xhost-10" for "host:10.0"); empty
/// where there is neither. Only letters, digits, '.', '_' and '-' are kept.
std::string sessionName(std::string_view waylandDisplay, std::string_view xDisplay);

/// Where the copy of the session called name is found in runtimeDirectory;
/// nowhere (empty paths) without one.
SessionPlace sessionPlace(std::string_view runtimeDirectory, const std::string& name);

/// What a later start asks of the session's copy: show the window in front,
/// with the activation token (xdg-activation) the later start was given, if any.
struct ShowRequest {
    std::string activationToken;
};

/// A request as it goes over the socket: one line of JSON.
std::string requestLine(const ShowRequest& request);
/// The request in a line read from the socket; nothing for anything else.
std::optional<ShowRequest> parseRequest(std::string_view line);
/// The copy's answer once it has shown the window.
inline constexpr std::string_view shownAnswer = "shown\n";

/// What became of a start's claim on its session.
struct SessionClaim {
    enum class Outcome {
        /// This start is the session's copy: it holds lock and listens on listener.
        First,
        /// The copy that runs has shown its window.
        Shown,
        /// A copy runs and was asked nothing (a session being restored).
        Running,
        /// A copy runs but did not answer in time.
        NoAnswer,
        /// The session's place cannot be used: this start runs without the rule.
        Unguarded,
    };
    Outcome outcome = Outcome::Unguarded;
    FileDescriptor lock;
    FileDescriptor listener;
    /// The process that holds the session as its lock file names it; 0 if unknown.
    long holder = 0;
    /// Why the place cannot be used (Unguarded), or what else went wrong on the
    /// way (First), in German.
    std::string problem;
};

/// Claims the session at place for this start, or hands over to the copy that has
/// it: sends it request (nothing when empty) and waits for the answer, at most
/// patience in all. A copy still starting up already listens, and answers once it
/// runs; one that ends meanwhile leaves the session to this start.
SessionClaim claimSession(const SessionPlace& place, const std::optional<ShowRequest>& request,
                          std::chrono::milliseconds patience);

} // namespace kelvo
