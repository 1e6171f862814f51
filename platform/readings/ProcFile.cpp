#include "platform/readings/ProcFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace kelvo {

ProcFile::ProcFile(std::string path) : path_(std::move(path)) {}

ProcFile::~ProcFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string_view ProcFile::read(char* buffer, std::size_t size)
{
    if (fd_ < 0 && !reopen())
        return {};
    ssize_t length = ::pread(fd_, buffer, size, 0);
    // A descriptor gone bad is opened afresh once before the read counts as failed.
    if (length < 0 && reopen())
        length = ::pread(fd_, buffer, size, 0);
    if (length < 0)
        return {};
    return {buffer, static_cast<std::size_t>(length)};
}

bool ProcFile::reopen()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

} // namespace kelvo
