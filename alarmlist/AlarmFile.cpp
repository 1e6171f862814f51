#include "alarmlist/AlarmFile.h"

#include "alarmlist/AlarmFileFormat.h"
#include "alarmlist/FileAttributes.h"
#include "alarmlist/TemporaryFile.h"
#include "core/FileDescriptor.h"
#include "core/KelvoError.h"
#include "core/Log.h"
#include "core/SameFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvo {

namespace {

[[noreturn]] void throwOpenError(const std::string& path)
{
    throw KelvoError("Datei " + path + " kann nicht geöffnet werden");
}

[[noreturn]] void throwCreateError(const std::string& path)
{
    throw KelvoError("Datei " + path + " kann nicht erstellt werden");
}

[[noreturn]] void throwWriteError()
{
    throw KelvoError("Stream-Write-Fehler");
}

// How long a read or a save waits for another copy's save (or, for a save,
// read) of the file to end. Saving a list of a million entries takes some 25 ms
// on an ordinary disk; a lock held longer than this is held by something that
// does not let go, and the program's one thread may not wait on it longer.
constexpr auto lockPatience = std::chrono::milliseconds(1000);
constexpr auto lockRetry = std::chrono::milliseconds(2);

// Opens path with flags and takes the lock (LOCK_SH or LOCK_EX), waiting a
// moment for a lock held elsewhere. A save that takes the file's place
// meanwhile leaves the name to its new file, which is then opened and locked
// instead. Invalid, with errno set, when the file cannot be opened or the lock
// cannot be had in time.
FileDescriptor openLocked(const std::string& path, int flags, int operation)
{
    const auto start = std::chrono::steady_clock::now();
    bool waited = false;
    for (;;) {
        FileDescriptor file(::open(path.c_str(), flags | O_CLOEXEC));
        if (!file.valid())
            return file;
        if (::flock(file.get(), operation | LOCK_NB) == 0) {
            if (namesFile(AT_FDCWD, path.c_str(), file.get(), true)) {
                if (waited && logDebugWanted(LogArea::File)) {
                    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start);
                    logDebug(LogArea::File, "Auf die Sperre von " + path + " " +
                                                std::to_string(took.count()) + " ms gewartet");
                }
                return file;
            }
        } else if (errno != EWOULDBLOCK) {
            return {};
        }
        if (std::chrono::steady_clock::now() - start >= lockPatience) {
            logDebug(LogArea::File, "Die Sperre von " + path + " ist nicht freigegeben worden");
            errno = EWOULDBLOCK;
            return {};
        }
        waited = true;
        std::this_thread::sleep_for(lockRetry);
    }
}

// Writes the bytes over the old file itself, for when a new file in its place
// would lose what it has. Its blocks are taken first, so that a full disk or a
// size limit fails before anything in it has changed.
bool rewrite(int fd, std::string_view bytes)
{
    const auto size = static_cast<off_t>(bytes.size());
    return (size == 0 || ::posix_fallocate(fd, 0, size) == 0) && ::lseek(fd, 0, SEEK_SET) == 0 &&
           writeAll(fd, bytes) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
}

// The largest file taken for a threshold list. A list is a few numbers of two
// digits; even a million entries of the widest number the list can use
// ("-2147483648" and CR LF, 13 bytes each) fit. A larger file is not a list
// anyone wrote, and holding it would take the memory it claims.
constexpr std::size_t largestList = 16 * 1024 * 1024;

// The whole file, or false when it cannot be read, is no plain file or is larger
// than any list.
bool readAll(int fd, std::string& bytes)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) > largestList)
        return false;
    // One byte more than the file holds: one read takes it whole, the next one
    // meets its end in the spare byte. A file that grows meanwhile is still read.
    bytes.resize(std::max<std::size_t>(static_cast<std::size_t>(status.st_size) + 1, 4096));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > largestList)
                return false;
            bytes.resize(std::min(bytes.size() * 2, largestList + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0) {
            bytes.resize(filled);
            return true;
        }
        filled += static_cast<std::size_t>(got);
    }
}

} // namespace

bool alarmFileExists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::vector<std::string> readAlarmFile(const std::string& path)
{
    std::string bytes;
    {
        // Shared: copies reading at the same moment never keep each other out.
        // Without waiting: a FIFO put in the file's place since its type was
        // checked would hold the open until something writes to it.
        const FileDescriptor file = openLocked(path, O_RDONLY | O_NONBLOCK, LOCK_SH);
        if (!file.valid() || !readAll(file.get(), bytes))
            throwOpenError(path);
    }
    return parseAlarmText(bytes);
}

void writeAlarmFile(const std::string& path, const std::vector<std::string>& entries)
{
    const std::string bytes = formatAlarmText(entries);

    // The old file stays open and locked until the new one has taken its place.
    const FileDescriptor old = openLocked(path, O_RDWR, LOCK_EX);
    const int openErrno = errno;
    const bool replacing = old.valid();
    if (!replacing && openErrno != ENOENT)
        throwCreateError(path);
    std::string target = path;
    struct stat oldStatus {};
    if (replacing) {
        if (::fstat(old.get(), &oldStatus) != 0 || !S_ISREG(oldStatus.st_mode))
            throwCreateError(path);
        // Through a link the link's target is rewritten, and the link stays.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr)
            throwCreateError(path);
        target = resolved;
        std::free(resolved);
    }

    // A new file in the old one's place would leave its other names (hard links)
    // with the old list, or lose what the saver cannot give a new file: an owner
    // other than the saver, an attribute it may not set. Then the old file is
    // written over instead, losing nothing but the all-or-nothing of the rename.
    if (replacing && oldStatus.st_nlink > 1) {
        if (!rewrite(old.get(), bytes))
            throwWriteError();
        return;
    }
    TemporaryFile temporary(target);
    if (!temporary.created())
        throwCreateError(path);
    if (replacing && !copyFileAttributes(old.get(), temporary.fd())) {
        if (!rewrite(old.get(), bytes))
            throwWriteError();
        return;
    }
    if (!writeAll(temporary.fd(), bytes) || ::fsync(temporary.fd()) != 0 || !temporary.close())
        throwWriteError();
    if (!temporary.renameTo(target))
        throwCreateError(path);
}

} // namespace kelvo
