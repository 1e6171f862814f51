/*
 * Reads small files in two ways: beginningOf opens, checks and reads once, while ProcFile opens at
 * its first read and keeps the descriptor for later ones.
 */
#include "system/readings/ProcFile.h"

#include "core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kelvo {

std::string beginningOf(const std::string& path)
{
    const FileDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    // The check is made on the open descriptor, so the file checked is the file read even if the
    // path is replaced meanwhile.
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

ProcFile::ProcFile(std::string path) : path_(std::move(path)) {}

std::string_view ProcFile::read(char* buffer, std::size_t size)
{
    if (!file_.valid() && !reopen())
        return {};
    // Offset 0 is given each time, so no seek is needed between reads.
    ssize_t length = ::pread(file_.get(), buffer, size, 0);
    // A descriptor gone bad is opened afresh once before the read counts as failed.
    if (length < 0 && reopen())
        length = ::pread(file_.get(), buffer, size, 0);
    if (length < 0)
        return {};
    // The view points into the caller's buffer, is not null-terminated and lasts no longer than
    // that buffer.
    return {buffer, static_cast<std::size_t>(length)};
}

bool ProcFile::reopen()
{
    file_.reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    return file_.valid();
}

} // namespace kelvo
