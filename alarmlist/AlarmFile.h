#pragma once

#include <string>
#include <vector>

namespace kelvo {

/// Whether path names a regular file (a link is followed; a directory does not count).
bool alarmFileExists(const std::string& path);

/// Reads the whole file, holding a shared lock for the moment of the read: other
/// copies reading at the same time do not hinder it, and a save going on in
/// another copy is waited for, up to a second. Throws KelvoError "Datei <path>
/// kann nicht geöffnet werden" when the file cannot be opened or read, stays
/// locked longer, or is larger than any threshold list (16 MiB): such a file is
/// not read at all.
std::vector<std::string> readAlarmFile(const std::string& path);

/// Writes the entries to the file without ever leaving it damaged: a temporary file
/// in the same directory, given the old file's owner, group, permissions, ACL and
/// extended attributes, is written and renamed over it, while the old file is
/// locked (exclusively: a read or save going on in another copy is waited for, up
/// to a second). Where a new file cannot have all of that (the saver may not hand
/// it to the old one's owner) or the old file has other names (hard links), the
/// old file is written over instead, its space taken before anything in it
/// changes. Throws KelvoError "Datei <path> kann nicht erstellt werden" when the
/// file cannot be created or stays locked longer, and "Stream-Write-Fehler" when
/// writing fails; in both cases no temporary file is left, and the old file stays
/// as it was unless the disk failed while it was being written over.
void writeAlarmFile(const std::string& path, const std::vector<std::string>& entries);

} // namespace kelvo
