#pragma once

#include "core/FileDescriptor.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo {

/// A /proc file read again and again. The descriptor stays open between reads:
/// the kernel makes the content afresh for every read from the start.
class ProcFile {
public:
    explicit ProcFile(std::string path);

    /// The content now, as much as fits into the caller's buffer; empty when
    /// the file cannot be read. A file missing now is looked for again next time.
    std::string_view read(char* buffer, std::size_t size);

private:
    bool reopen();

    std::string path_;
    FileDescriptor file_;
};

/// The beginning of a small regular file, at most one read of 4 KiB of it; empty
/// when it cannot be read. Any local user can put something else in the place
/// of a file in /tmp: a FIFO, whose opening would wait for a writer, a device,
/// or a link to either; none of them is opened to wait or read.
std::string beginningOf(const std::string& path);

} // namespace kelvo
