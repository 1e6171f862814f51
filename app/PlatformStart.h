#pragma once

#include <string_view>

namespace kelvo {

/// Watches the making of the application object, where Qt picks its platform and
/// connects to the display. When no platform can start there (no X server, no
/// Wayland session, a display that refuses the connection), Qt would abort with a
/// core dump after a page of English; the program ends instead with status 1 and
/// one German line on stderr. What Qt and the libraries it loads write to stderr
/// meanwhile is held back, and passed on once a platform runs.
class PlatformStart {
public:
    PlatformStart();
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

    /// The application object exists: stderr is given back with what was held.
    void succeeded();
    /// No platform is to be started: stderr is given back without what was
    /// held, and line (ending in a newline) says why.
    void failed(std::string_view line);

private:
    bool watching_ = true;
};

} // namespace kelvo
