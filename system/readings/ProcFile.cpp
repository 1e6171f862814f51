#include "system/readings/ProcFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace kelvo {

ProcFile::ProcFile(std::string path) : path_(std::move(path)) {}

std::string_view ProcFile::read(char* buffer, std::size_t size)
{
    if (!file_.valid() && !reopen())
        return {};
    ssize_t length = ::pread(file_.get(), buffer, size, 0);
    // A descriptor gone bad is opened afresh once before the read counts as failed.
    if (length < 0 && reopen())
        length = ::pread(file_.get(), buffer, size, 0);
    if (length < 0)
        return {};
    return {buffer, static_cast<std::size_t>(length)};
}

bool ProcFile::reopen()
{
    file_.reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    return file_.valid();
}

} // namespace kelvo
