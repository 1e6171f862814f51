#include "system/readings/XServerRunning.h"

#include "core/FileDescriptor.h"
#include "core/Log.h"
#include "core/SameFile.h"
#include "core/XDisplayName.h"
#include "system/readings/ProcFile.h"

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
