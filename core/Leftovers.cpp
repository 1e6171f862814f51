#include "core/Leftovers.h"

#include "core/FileDescriptor.h"
#include "core/SameFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

// The folders go three deep; anything deeper is not ours to go into.
constexpr int deepest = 8;

bool isLeftoverName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix)
        return false;
    for (const char c : name.substr(prefix.size())) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// The entries of the folder open at fd, read through a descriptor of their own.
Listing listingOf(int fd)
{
    const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    Listing listing(listed >= 0 ? ::fdopendir(listed) : nullptr);
    if (listing)
        ::rewinddir(listing.get());
    else if (listed >= 0)
        ::close(listed);
    return listing;
}

// The names of leftovers in the folder open at folder, or the errno that kept
// it from being read.
std::vector<std::string> leftoverNames(int folder, std::string_view prefix, int& listError)
{
    std::vector<std::string> names;
    const Listing listing = listingOf(folder);
    if (!listing) {
        listError = errno;
        return names;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        if (isLeftoverName(entry->d_name, prefix))
            names.emplace_back(entry->d_name);
    }
    return names;
}

// Whether the file open at fd is of this type and the user's own.
bool ownOfType(int fd, mode_t type)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && (status.st_mode & S_IFMT) == type &&
           status.st_uid == ::geteuid();
}

// Takes the lock on fd without waiting, and whether name in folder still stands
// for it once taken.
bool lockedAsNamed(int folder, const char* name, int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(folder, name, fd);
}

// Removes what the folder open at folder holds, but its entry named keep (if
// any). False, with errno set, when something stayed.
bool removeContents(int folder, dev_t device, int depth, const char* keep)
{
    const Listing listing = listingOf(folder);
    if (!listing)
        return false;
    bool all = true;
    int failure = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
            (keep != nullptr && std::strcmp(name, keep) == 0))
            continue;
        struct stat status {};
        if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone meanwhile is as good as removed.
            if (errno != ENOENT) {
                all = false;
                failure = errno;
            }
            continue;
        }
        bool removed = true;
        if (S_ISDIR(status.st_mode)) {
            if (status.st_dev != device || depth == 0) {
                removed = false;
                errno = EXDEV;
            } else {
                const FileDescriptor inner(
                    ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                removed = inner.valid() &&
                          removeContents(inner.get(), device, depth - 1, nullptr) &&
                          ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
            }
        } else {
            removed = ::unlinkat(folder, name, 0) == 0 || errno == ENOENT;
        }
        if (!removed) {
            all = false;
            failure = errno;
        }
    }
    if (!all)
        errno = failure;
    return all;
}

} // namespace

LeftoverSweep removeLeftoverFiles(int folder, std::string_view prefix)
{
    LeftoverSweep sweep;
    for (const std::string& name : leftoverNames(folder, prefix, sweep.listError)) {
        // Only a regular file is opened: opening some devices does something.
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        const FileDescriptor file(::openat(
            folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        // A maker still running holds it locked.
        if (!file.valid() || !ownOfType(file.get(), S_IFREG) ||
            !lockedAsNamed(folder, name.c_str(), file.get()))
            continue;
        sweep.removals.push_back({name, ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno});
    }
    return sweep;
}

LeftoverSweep removeLeftoverFolders(int folder, std::string_view prefix, const char* lockName)
{
    LeftoverSweep sweep;
    for (const std::string& name : leftoverNames(folder, prefix, sweep.listError)) {
        const FileDescriptor leftover(
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!leftover.valid() || !ownOfType(leftover.get(), S_IFDIR))
            continue;
        const FileDescriptor lock(::openat(leftover.get(), lockName,
                                           O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                           0600));
        struct stat lockStatus {};
        if (!lock.valid() || ::fstat(lock.get(), &lockStatus) != 0 ||
            !S_ISREG(lockStatus.st_mode) || !lockedAsNamed(leftover.get(), lockName, lock.get()))
            continue; // a running copy's
        sweep.removals.push_back(
            {name, removeLockedFolder(folder, name.c_str(), leftover.get(), lockName) ? 0 : errno});
    }
    return sweep;
}

bool removeLockedFolder(int parent, const char* name, int folder, const char* lockName)
{
    struct stat status {};
    if (::fstat(folder, &status) != 0 || !removeContents(folder, status.st_dev, deepest, lockName))
        return false;
    if (::unlinkat(folder, lockName, 0) != 0 && errno != ENOENT)
        return false;
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

} // namespace kelvo
