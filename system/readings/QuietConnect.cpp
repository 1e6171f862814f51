#include "system/readings/QuietConnect.h"

#include "core/FileDescriptor.h"

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace kelvo {

namespace {

// The descriptor of the channel's sending end within the connecting thread's table.
constexpr int channelThere = 0;

bool sendDescriptor(int channel, int descriptor)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
    return ::sendmsg(channel, &message, MSG_NOSIGNAL) == 1;
}

FileDescriptor receiveDescriptor(int channel)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(channel, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT) != 1)
        return {};
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (header == nullptr || header->cmsg_type != SCM_RIGHTS ||
        header->cmsg_len != CMSG_LEN(sizeof(int)))
        return {};
    int descriptor = -1;
    std::memcpy(&descriptor, CMSG_DATA(header), sizeof(int));
    return FileDescriptor(descriptor);
}

struct Made {
    /// The connection was made on the thread of its own (else: make it plainly).
    bool there = false;
    xcb_connection_t* connection = nullptr;
    std::string refusal;
};

// On a thread of its own: gives it a file table of its own holding nothing but
// its stderr, a file that catches what libxcb writes there, and the channel;
// connects with the socket under number, which the process's table keeps free
// for it, and sends the socket back over the channel.
void connectThere(const std::string& display, int number, int channel, Made& made)
{
    FileDescriptor caught(::memfd_create("kelvo-x-refusal", MFD_CLOEXEC));
    if (!caught.valid() || ::unshare(CLONE_FILES) != 0)
        return;
    // From here on, descriptors are this thread's alone. Nothing of the process's
    // files is kept here: a copy would keep a file open (and a lock on it) after
    // the process closed it, for as long as a hung server holds this thread.
    if (::dup2(caught.get(), STDERR_FILENO) < 0 || ::dup2(channel, channelThere) < 0 ||
        ::close_range(STDERR_FILENO + 1, UINT_MAX, 0) != 0)
        return;
    caught.release();
    // socket() takes the lowest free number: all below the one kept are taken.
    for (int filler = STDERR_FILENO + 1; filler < number; ++filler) {
        if (::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, filler) != filler)
            return;
    }
    made.there = true;
    made.connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(made.connection)) {
        char reason[512];
        const ssize_t got = ::pread(STDERR_FILENO, reason, sizeof reason, 0);
        made.refusal.assign(reason, got > 0 ? static_cast<std::size_t>(got) : 0);
        while (!made.refusal.empty() &&
               (made.refusal.back() == '\n' || made.refusal.back() == '\0'))
            made.refusal.pop_back();
        return;
    }
    if (xcb_get_file_descriptor(made.connection) != number ||
        !sendDescriptor(channelThere, number)) {
        xcb_disconnect(made.connection);
        made = Made{};
    }
}

} // namespace

QuietConnection connectQuietly(const std::string& display)
{
    // The number the connection's socket will have, kept in the process's table.
    FileDescriptor kept(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    int channel[2] = {-1, -1};
    if (kept.get() > STDERR_FILENO &&
        ::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, channel) == 0) {
        const FileDescriptor here(channel[0]);
        const FileDescriptor there(channel[1]);
        Made made;
        try {
            std::thread(connectThere, display, kept.get(), there.get(), std::ref(made)).join();
        } catch (const std::system_error&) {
            made = Made{};
        }
        if (made.there && xcb_connection_has_error(made.connection))
            return {made.connection, made.refusal};
        if (made.there) {
            const FileDescriptor socket = receiveDescriptor(here.get());
            // The socket takes the number kept for it; xcb knows it by that.
            if (socket.valid() && ::dup2(socket.get(), kept.get()) == kept.get()) {
                kept.release();
                return {made.connection, {}};
            }
            // Its number is the one kept; xcb closes it with the connection.
            kept.release();
            xcb_disconnect(made.connection);
        }
    }
    return {xcb_connect(display.c_str(), nullptr), {}};
}

} // namespace kelvo
