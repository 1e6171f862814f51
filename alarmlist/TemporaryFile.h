#pragma once

#include "core/FileDescriptor.h"

#include <string>

namespace kelvo {

/// The file a save writes before it takes the place of the threshold file:
/// ".<name>.XXXXXX" beside it, six letters or digits at the end. Its maker
/// holds an exclusive lock on it from the moment it counts as made until it has
/// taken the target's place or is gone again, so that such a file nobody holds
/// locked is known to be left over from a save that was killed.
class TemporaryFile {
public:
    /// Makes it beside target (a path, not a link); created() says whether that worked.
    explicit TemporaryFile(const std::string& target);
    /// Removes the file unless it has taken the target's place.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return file_.valid(); }
    int fd() const { return file_.get(); }
    /// Closes it for writing; false when the close reported an error. It stays locked.
    bool close();
    bool renameTo(const std::string& target);

private:
    std::string name_;
    FileDescriptor file_;
    /// A second descriptor of the file, holding the lock after close().
    FileDescriptor lock_;
};

/// Removes what saves that were killed left beside the threshold file at path (or
/// beside the file a link there points to): files named exactly as their temporary
/// files are, which are regular files of the user's own that no save holds locked.
/// Nothing else is touched, and what cannot be removed stays. A relative path names
/// no place.
void removeLeftoverTemporaries(const std::string& path);

} // namespace kelvo
