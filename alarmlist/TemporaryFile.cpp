#include "alarmlist/TemporaryFile.h"

#include "alarmlist/AlarmFilePath.h"
#include "core/Leftovers.h"
#include "core/Log.h"
#include "core/SameFile.h"
#include "core/SystemErrorText.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace kelvo {

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t randomLetters = 6;

struct Place {
    std::string directory; // with its trailing slash, or empty for the working directory
    std::string prefix;    // ".Alarm.dat."
};

Place placeOf(const std::string& target)
{
    const std::size_t nameStart = target.rfind('/') + 1; // 0 when there is no slash
    return {target.substr(0, nameStart), "." + target.substr(nameStart) + "."};
}

// Opens a new file named prefix and six letters or digits, with O_EXCL and mode 0666
// rather than by mkstemp, so that a new file gets the process's umask (and the
// directory's default ACL) the way a plain create does. O_EXCL also refuses a link
// planted under the name, so the name only has to be unlikely. name is set only on
// success.
FileDescriptor createLocked(const std::string& prefix, std::string& name)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                         (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                         (static_cast<std::uint64_t>(::getpid()) << 40);
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        std::string candidate = prefix;
        std::uint64_t bits = seed >> 16;
        for (std::size_t k = 0; k < randomLetters; ++k) {
            candidate += alphabet[bits % alphabet.size()];
            bits /= alphabet.size();
        }
        FileDescriptor file(
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file.valid()) {
            if (errno != EEXIST)
                return {};
            continue;
        }
        // Until it is locked, another copy starting up may take it for a leftover
        // and remove it: then it is left to that copy and another name is tried.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0 &&
            namesFile(AT_FDCWD, candidate.c_str(), file.get())) {
            name = std::move(candidate);
            return file;
        }
    }
    return {};
}

} // namespace

TemporaryFile::TemporaryFile(const std::string& target)
{
    const Place place = placeOf(target);
    file_ = createLocked(place.directory + place.prefix, name_);
}

TemporaryFile::~TemporaryFile()
{
    if (!name_.empty())
        ::unlink(name_.c_str());
}

bool TemporaryFile::close()
{
    lock_.reset(::fcntl(file_.get(), F_DUPFD_CLOEXEC, 0));
    return file_.close();
}

bool TemporaryFile::renameTo(const std::string& target)
{
    if (::rename(name_.c_str(), target.c_str()) != 0)
        return false;
    name_.clear();
    return true;
}

void removeLeftoverTemporaries(const std::string& path)
{
    // A relative path stands for a place that could not be told: nothing is there.
    if (!isAbsolutePath(path))
        return;
    // Saves write beside the file a link points to.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    const Place place = placeOf(resolved ? std::string(resolved.get()) : path);
    const FileDescriptor directory(
        ::open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid())
        return;
    for (const LeftoverRemoval& removal :
         removeLeftoverFiles(directory.get(), place.prefix).removals) {
        if (removal.error != 0)
            logWarning(LogArea::File,
                       "Liegengebliebene Datei " + place.directory + removal.name +
                           " lässt sich nicht löschen: " + systemErrorText(removal.error));
    }
}

} // namespace kelvo
