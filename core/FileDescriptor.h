#pragma once

#include <cerrno>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace kelvo {

/// Owns an open file descriptor and closes it when it goes, unless it was
/// closed before. -1 stands for none.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    /// Closes the one held, if any, and holds fd instead.
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

    /// Gives the descriptor up to a new owner, without closing it.
    int release() { return std::exchange(fd_, -1); }

    /// Closes at once; false when the close reported an error, which for a file
    /// just written can be the first sign that the data did not reach the disk.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_ = -1;
};

/// Writes all of bytes, going on after a signal or a short write; false when
/// the descriptor takes no more.
inline bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace kelvo
