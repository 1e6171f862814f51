#pragma once

namespace kelvo {

/// Makes SIGTERM, SIGINT and SIGHUP end the event loop at once, as "Ende" does:
/// exit status 0, nothing saved, the tray icon removed on the way out. The way
/// out is given 0.8 s; a program still not ended then (a stopped X server holds
/// Qt up) ends there, with status 0. Call once, after the application object exists.
void quitOnTerminationSignals();

} // namespace kelvo
