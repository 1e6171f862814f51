#pragma once

#include <string>

struct xcb_connection_t;

namespace kelvo {

/// A connection to an X display, and the server's reason when it refused it.
struct QuietConnection {
    /// As xcb_connect gives it: never null; check xcb_connection_has_error.
    xcb_connection_t* connection = nullptr;
    /// What the server said when it refused the client ("Maximum number of
    /// clients reached"); empty otherwise.
    std::string refusal;
};

/// Connects to display as xcb_connect does. A server that refuses the client
/// (it is full, or the client is not authorised) gives its reason, which libxcb
/// writes straight to the process's stderr, unasked and in English: here it
/// comes back to the caller instead. For that, the connection is made on a
/// thread with a file table of its own, whose stderr is a file of its own; the
/// connection's socket is then handed into the process's table under the same
/// number. Where that cannot be done (no such thread allowed), it connects as
/// xcb_connect does. Blocks as long as the server takes to answer.
QuietConnection connectQuietly(const std::string& display);

} // namespace kelvo
