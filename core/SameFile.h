#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace kelvo {

/// Whether name, in the folder open at folder (AT_FDCWD for the current one or
/// an absolute name), still stands for the file open at fd: what a lock taken
/// on fd is worth once another process may have replaced the name. A final
/// link is followed only where followLink says so.
inline bool namesFile(int folder, const char* name, int fd, bool followLink = false)
{
    struct stat named {};
    struct stat open {};
    return ::fstatat(folder, name, &named, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

struct CloseDirectory {
    void operator()(DIR* listing) const { ::closedir(listing); }
};
/// An open directory listing, closed when it goes.
using Listing = std::unique_ptr<DIR, CloseDirectory>;

} // namespace kelvo
