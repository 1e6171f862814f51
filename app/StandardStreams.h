#pragma once

namespace kelvo {

/// Opens any of stdin, stdout and stderr that the program was started without
/// on /dev/null, so that no file opened later takes one of their numbers: a
/// lock file that became descriptor 2 would take the log. Call first, before
/// anything opens a file. False (after a line on stderr where it is open) when
/// /dev/null cannot be opened; the program must not go on then.
bool openMissingStandardStreams();

} // namespace kelvo
