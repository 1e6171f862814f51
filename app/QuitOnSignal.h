#pragma once

namespace kelvo {

/// Makes SIGTERM, SIGINT and SIGHUP end the event loop at once, as "Ende" does:
/// exit status 0, nothing saved, the tray icon removed on the way out. Call once,
/// after the application object exists.
void quitOnTerminationSignals();

} // namespace kelvo
