#pragma once

#include <string>
#include <vector>

namespace kelvo {

/// Whether path names a regular file (a link is followed; a directory does not count).
bool alarmFileExists(const std::string& path);

/// Reads the whole file, holding an exclusive non-blocking lock for the moment of
/// the read. Throws KelvoError "Datei <path> kann nicht geöffnet werden" when the
/// file cannot be opened, read or locked, or is larger than any threshold list
/// (16 MiB): such a file is not read at all.
std::vector<std::string> readAlarmFile(const std::string& path);

/// Writes the entries to the file without ever leaving it damaged: a temporary file
/// in the same directory is written and renamed over it, while the old file is
/// locked. Throws KelvoError "Datei <path> kann nicht erstellt werden" when the
/// file cannot be created or locked, and "Stream-Write-Fehler" when writing fails;
/// in both cases the old file stays as it was and no temporary file is left.
void writeAlarmFile(const std::string& path, const std::vector<std::string>& entries);

} // namespace kelvo
