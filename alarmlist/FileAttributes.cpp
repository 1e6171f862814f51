#include "alarmlist/FileAttributes.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

bool copyFileAttributes(int from, int to)
{
    struct stat status {};
    if (::fstat(from, &status) != 0)
        return false;
    // The owner first: handing a file over clears its set-id bits, which the
    // permissions then put back.
    if (::fchown(to, status.st_uid, status.st_gid) != 0)
        return false;
    // Every extended attribute but the ACLs (and what /etc/xattr.conf says must
    // not be copied), then the permission bits and the ACL that goes with them.
    return ::attr_copy_fd(nullptr, from, nullptr, to, attr_copy_check_permissions, nullptr) == 0 &&
           ::fchmod(to, status.st_mode & 07777) == 0 &&
           ::perm_copy_fd(nullptr, from, nullptr, to, nullptr) == 0;
}

} // namespace kelvo
