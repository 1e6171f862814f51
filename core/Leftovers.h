#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// Leftovers: what a running copy keeps locked from the moment it counts as made
// until it is gone again, found once the copy was killed. Named prefix and six
// letters or digits (as mkstemp and mkdtemp name them), the user's own and no
// link, with a lock nobody holds. Removing one takes its lock first, so that a
// copy still using it keeps it, and never follows a link.

/// A leftover found, and the errno that kept it (0: removed).
struct LeftoverRemoval {
    std::string name;
    int error = 0;
};

/// What a sweep of a folder found; listError is the errno that kept the folder
/// from being read (0: it was).
struct LeftoverSweep {
    int listError = 0;
    std::vector<LeftoverRemoval> removals;
};

/// Removes the regular files named prefix and six letters or digits in the
/// folder open at folder that nobody holds locked.
LeftoverSweep removeLeftoverFiles(int folder, std::string_view prefix);

/// Removes the folders named prefix and six letters or digits in the folder
/// open at folder whose lock file, named lockName, nobody holds locked. A
/// folder without one (an older build's, or one whose maker is about to lock
/// it) gets one first, so that nobody starts on it meanwhile.
LeftoverSweep removeLeftoverFolders(int folder, std::string_view prefix, const char* lockName);

/// Removes the folder name in the folder open at parent, open itself at folder,
/// whose lock file lockName the caller holds: links themselves and never what
/// they point to, nothing on another file system, and nothing deeper than a
/// few levels. Its lock file goes last, then the folder: a copy making a folder
/// of this name at this moment either finds the lock held, or makes a lock file
/// anew, which then keeps the folder standing. False, with errno set, when
/// something stayed.
bool removeLockedFolder(int parent, const char* name, int folder, const char* lockName);

} // namespace kelvo
