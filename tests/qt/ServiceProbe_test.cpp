// Asking a desktop service over D-Bus, before the program starts, whether it
// answers at all: a peer that answers, one that takes the connection and says
// nothing, and none.
#include "app/ServiceProbe.h"
#include "core/FileDescriptor.h"
#include "support/ScratchDirectory.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace kelvo {
namespace {

using namespace std::chrono_literals;

TEST(ServiceProbe, FindsTheSocketOfAnAddress)
{
    // An abstract socket's name starts with a zero byte, so the expected string is given with its
    // length: 1 + 13 for /tmp/dbus-XYZ makes 14, where a plain literal would end at the zero. The
    // tcp address in a list is passed over for the unix one after it.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"unix:path=/run/user/1000/bus", "/run/user/1000/bus"},
        {"unix:path=/tmp/ibus,guid=0123abcd", "/tmp/ibus"},
        {"unix:guid=0123,abstract=/tmp/dbus-XYZ", std::string("\0/tmp/dbus-XYZ", 14)},
        {"tcp:host=localhost,port=1;unix:path=/tmp/b", "/tmp/b"},
        {"tcp:host=localhost,port=1", std::nullopt},
        {"unix:tmpdir=/tmp", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [address, socket] : cases)
        EXPECT_EQ(dbusSocketOf(address), socket) << address;
}

class ListeningPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener.get(), 4), 0);
    }

    // Members are built in this order, and path reads folder, so folder has to come first.
    ScratchDirectory folder{"kelvo-probe"};
    std::string path = (folder.path() / "bus").string();
    FileDescriptor listener{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
};

TEST_F(ListeningPeer, OneThatAnswersTheHandshakeAnswers)
{
    std::thread peer([this] {
        const FileDescriptor connection(::accept(listener.get(), nullptr, nullptr));
        char asked[8] = {};
        // MSG_WAITALL holds the reply back until 7 bytes have come, the length of a zero byte and
        // AUTH with its line end. A refusal such as REJECTED still counts as an answer, since the
        // peer has spoken.
        if (::recv(connection.get(), asked, sizeof asked - 1, MSG_WAITALL) == 7)
            writeAll(connection.get(), "REJECTED EXTERNAL\r\n");
    });
    EXPECT_TRUE(dbusPeerAnswers(path, 5s));
    peer.join();
}

TEST_F(ListeningPeer, OneThatSaysNothingDoesNot)
{
    // The kernel takes the connection; no one ever reads it.
    EXPECT_FALSE(dbusPeerAnswers(path, 300ms));
}

TEST_F(ListeningPeer, NoneWhereNoOneListens)
{
    // The socket file stays behind with no one listening, so this path exists but refuses; the
    // next one does not exist at all.
    listener.reset();
    EXPECT_FALSE(dbusPeerAnswers(path, 5s));
    EXPECT_FALSE(dbusPeerAnswers((folder.path() / "gone").string(), 5s));
}

} // namespace
} // namespace kelvo
