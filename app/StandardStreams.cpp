/*
 * Walks descriptors 0 to 2 upwards and fills each closed one from /dev/null; the order matters,
 * since a lower gap left open would catch the next open.
 */
#include "app/StandardStreams.h"

#include "core/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace kelvo {

bool openMissingStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // Only EBADF marks a number as free; other errors leave it alone.
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // open takes the lowest free number, which is this one.
        const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (opened == fd)
            continue;
        if (opened >= 0)
            ::close(opened);
        constexpr std::string_view noNull =
            "kelvo: /dev/null lässt sich nicht öffnen; Pegel-Blick startet nicht.\n";
        if (::fcntl(STDERR_FILENO, F_GETFD) >= 0)
            (void)writeAll(STDERR_FILENO, noNull);
        return false;
    }
    return true;
}

} // namespace kelvo
