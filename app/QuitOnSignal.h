#pragma once

namespace kelvo {

/// Makes SIGTERM, SIGINT and SIGHUP end the program, as "Ende" does: exit
/// status 0, nothing saved. The way out is given 0.8 s; a program still not
/// ended then (a stopped X server holds Qt up, or the start still waits on the
/// display or a desktop service) ends there, with status 0. Call once, at the
/// very start, before anything that can wait.
void catchTerminationSignals();

/// From here on the signals end the event loop at once, and the tray icon is
/// removed on the way out. Call once, after the application object exists.
void quitOnTerminationSignals();

} // namespace kelvo
