#include "system/readings/XServerRunning.h"

#include "core/FileDescriptor.h"
#include "core/Log.h"
#include "core/SameFile.h"
#include "system/readings/XDisplayName.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

// The beginning of a small regular file, at most one read of it; empty when it
// cannot be read. Any local user can put something else in the place of a lock
// file in /tmp: a FIFO, whose opening would wait for a writer, a device, or a
// link to either; none of them is opened to wait or read.
std::string beginningOf(const std::string& path)
{
    const FileDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0)
        return {};
    if (!S_ISREG(status.st_mode)) {
        logDebug(LogArea::Readings, path + " ist keine gewöhnliche Datei und wird nicht gelesen");
        return {};
    }
    char buffer[4096];
    const ssize_t length = ::read(file.get(), buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::string commandLineOf(const std::string& pid)
{
    return beginningOf("/proc/" + pid + "/cmdline");
}

bool anyXServerFor(int display)
{
    const Listing processes(::opendir("/proc"));
    if (!processes)
        return false;
    while (const dirent* entry = ::readdir(processes.get())) {
        if (std::isdigit(static_cast<unsigned char>(entry->d_name[0])) &&
            isXServerCommand(commandLineOf(entry->d_name), display))
            return true;
    }
    return false;
}

} // namespace

bool xServerRunning(const std::string& display)
{
    const auto name = parseXDisplayName(display);
    if (!name)
        return false;
    if (!name->local())
        return true;
    // A server started with -displayfd keeps no lock file; and without one,
    // nothing keeps the display to start a server on demand.
    const auto pid = lockFilePid(beginningOf("/tmp/.X" + std::to_string(name->number) + "-lock"));
    if (!pid)
        return true;
    // A lock whose process is gone (a compositor that was killed) keeps nothing:
    // a server may have taken the display since without writing one.
    if (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH)
        return true;
    return isXServerCommand(commandLineOf(std::to_string(*pid))) || anyXServerFor(name->number);
}

} // namespace kelvo
