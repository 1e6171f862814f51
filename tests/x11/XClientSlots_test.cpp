#include "XvfbServer.h"
#include "core/FileDescriptor.h"
#include "core/Log.h"
#include "system/readings/XClientSlots.h"
#include "system/readings/XServerRunning.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

constexpr auto retry = 3s;

/// The readers' clock: retries are due when a test moves it on, not when it sleeps.
struct TestClock {
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    XClientSlots::Clock function()
    {
        return [this] { return now; };
    }
    void passRetry() { now += retry; }
};

Connection connect(const std::string& display)
{
    Connection connection(xcb_connect(display.c_str(), nullptr), &xcb_disconnect);
    // A round trip makes sure the server has taken the client on.
    if (!xcb_connection_has_error(connection.get()))
        free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()),
                                       nullptr));
    return connection;
}

/// Reads until a read gives more than 0, or a generous while has passed; the
/// last read. A read whose answer has not come yet (the connection is still
/// being made in its thread, the server is busy) gives 0 and leaves the answer
/// to the next; a retry that falls due meanwhile is let happen.
int nextCount(XClientSlots& slots, TestClock& clock)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int percent = 0;
    while ((percent = slots.percent()) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        clock.passRetry();
    }
    return percent;
}

TEST(XClientSlots, NoDisplayGivesZero)
{
    for (const char* display : {"", ":65001"}) {
        TestClock clock;
        XClientSlots slots(display, nullptr, retry, clock.function());
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(slots.percent(), 0) << display;
            clock.passRetry();
        }
    }
}

TEST(XClientSlots, FallsAsClientsConnectNotCountingItsOwn)
{
    const XvfbServer server({"-maxclients", "64"});
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    TestClock clock;
    XClientSlots slots(server.display(), nullptr, retry, clock.function());
    // The server itself is one client; the reader's own connection is not counted.
    EXPECT_EQ(nextCount(slots, clock), 98);

    std::vector<Connection> more;
    for (int i = 0; i < 10; ++i)
        more.push_back(connect(server.display()));
    // The counts were asked for two reads ahead, so the third read is the
    // first whose query was sent after the clients came.
    nextCount(slots, clock);
    nextCount(slots, clock);
    EXPECT_EQ(nextCount(slots, clock), 82); // 53 of 64 free
}

/// What the layers below the application log.
struct RecordingSink : LogSink {
    std::vector<std::string> warnings;
    std::vector<std::string> debugs;
    bool debugWanted(LogArea) const override { return true; }
    void warning(LogArea, const std::string& text) override { warnings.push_back(text); }
    void debug(LogArea, const std::string& text) override { debugs.push_back(text); }
};

/// Everything the process writes to its stderr while this lives.
class StderrCatch {
public:
    StderrCatch() { ::dup2(caught_.get(), STDERR_FILENO); }
    ~StderrCatch() { ::dup2(saved_.get(), STDERR_FILENO); }
    std::string text() const
    {
        char buffer[4096];
        const ssize_t got = ::pread(caught_.get(), buffer, sizeof buffer, 0);
        return std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    }

private:
    FileDescriptor caught_{::memfd_create("stderr", MFD_CLOEXEC)};
    FileDescriptor saved_{::dup(STDERR_FILENO)};
};

TEST(XClientSlots, AFullServerIsCountedOnceSlotsAreFreeAgain)
{
    const XvfbServer server({"-maxclients", "64"});
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    std::vector<Connection> taken;
    for (;;) {
        taken.push_back(connect(server.display()));
        if (xcb_connection_has_error(taken.back().get()))
            break;
    }
    ASSERT_EQ(taken.size(), 64u) << "63 clients (the server is the 64th) and one refused";

    RecordingSink log;
    setLogSink(&log);
    TestClock clock;
    XClientSlots slots(server.display(), nullptr, retry, clock.function());
    {
        // The server's refusal, which libxcb writes to stderr, goes to the log,
        // in German and once, however often the connection is refused.
        const StderrCatch stderrCatch;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (int refusals = 0; refusals < 5 && std::chrono::steady_clock::now() < deadline;) {
            EXPECT_EQ(slots.percent(), 0);
            const auto before = log.debugs.size();
            clock.passRetry();
            slots.percent();
            refusals += log.debugs.size() > before ? 1 : 0;
        }
        EXPECT_EQ(stderrCatch.text(), "");
    }
    setLogSink(nullptr);
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_EQ(log.warnings[0], "Der X-Server " + server.display() +
                                   " hat keine Verbindung mehr frei; der GDI-Wert zeigt 0 %, "
                                   "bis er eine annimmt");
    EXPECT_NE(log.debugs.back().find("Maximum number of clients reached"), std::string::npos);

    taken.erase(taken.begin() + 24, taken.end());
    EXPECT_EQ(nextCount(slots, clock), 60); // 39 of 64 free
}

/// A reader in a child process, so that a read that blocks fails the test
/// (by the child's alarm) instead of hanging it.
class ReaderProcess {
public:
    explicit ReaderProcess(const std::function<bool()>& body)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::alarm(60);
            ::_exit(body() ? 0 : 1);
        }
    }
    /// True when the child ended by itself, content.
    bool succeeded()
    {
        int status = 0;
        return ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
};

TEST(XClientSlots, AStoppedServerHoldsUpNoReadAndIsCountedAgainWhenItGoesOn)
{
    const XvfbServer server({"-maxclients", "64"});
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const std::string display = server.display();
    ReaderProcess reader([&] {
        TestClock clock;
        XClientSlots slots(display, nullptr, retry, clock.function());
        char step = nextCount(slots, clock) > 0 ? 'r' : 'x';
        // The server is stopped after this. Two reads may still take answers it
        // gave before; after them every read gives 0, and each comes back.
        if (::write(toParent[1], &step, 1) != 1 || ::read(toChild[0], &step, 1) != 1)
            return false;
        slots.percent();
        slots.percent();
        for (int i = 0; i < 10; ++i) {
            if (slots.percent() != 0)
                return false;
        }
        // And goes on again.
        step = 'z';
        if (::write(toParent[1], &step, 1) != 1 || ::read(toChild[0], &step, 1) != 1)
            return false;
        return nextCount(slots, clock) > 0;
    });
    // The child's ends: a child that ends early shows as the end of the pipe.
    ::close(toParent[1]);
    ::close(toChild[0]);
    char step = 0;
    ASSERT_EQ(::read(toParent[0], &step, 1), 1);
    ASSERT_EQ(step, 'r');
    ::kill(server.pid(), SIGSTOP);
    ASSERT_EQ(::write(toChild[1], "s", 1), 1);
    ASSERT_EQ(::read(toParent[0], &step, 1), 1);
    ::kill(server.pid(), SIGCONT);
    ASSERT_EQ(::write(toChild[1], "c", 1), 1);
    EXPECT_TRUE(reader.succeeded());
    ::close(toParent[0]);
    ::close(toChild[1]);
}

TEST(XClientSlots, ServerGoneWithQueriesOutstandingGivesZero)
{
    auto server = std::make_unique<XvfbServer>(std::vector<std::string>{});
    if (server->display().empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    TestClock clock;
    XClientSlots slots(server->display(), nullptr, retry, clock.function());
    EXPECT_GT(nextCount(slots, clock), 0);
    server.reset();
    // Answers the server gave before it went may still be read; after them
    // the reads give 0, and none of them hangs.
    slots.percent();
    slots.percent();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slots.percent(), 0);
}

TEST(XClientSlots, DisplayWithoutResourceExtensionGivesZero)
{
    const XvfbServer server({"-extension", "X-Resource"});
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    TestClock clock;
    XClientSlots slots(server.display(), nullptr, retry, clock.function());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(slots.percent(), 0);
        clock.passRetry();
    }
}

/// A display that a desktop keeps for an X server it would start on the first
/// connection: a listening socket and a lock file naming a process (this test
/// unless told), no server.
class DisplayOnDemand {
public:
    explicit DisplayOnDemand(pid_t keeper = getpid())
    {
        for (int number = 700 + getpid() % 200; number < 1000 && display_.empty(); ++number) {
            const std::string n = std::to_string(number);
            socketPath_ = "/tmp/.X11-unix/X" + n;
            lockPath_ = "/tmp/.X" + n + "-lock";
            const int lock = ::open(lockPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (lock < 0)
                continue;
            const std::string pid = std::to_string(keeper) + "\n";
            const bool written = ::write(lock, pid.data(), pid.size()) > 0;
            ::close(lock);
            listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            socketPath_.copy(address.sun_path, sizeof address.sun_path - 1);
            if (written &&
                ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listener_, 8) == 0) {
                display_ = ":" + n;
            } else {
                ::close(listener_);
                ::unlink(lockPath_.c_str());
            }
        }
    }
    ~DisplayOnDemand()
    {
        if (display_.empty())
            return;
        ::close(listener_);
        ::unlink(socketPath_.c_str());
        ::unlink(lockPath_.c_str());
    }
    DisplayOnDemand(const DisplayOnDemand&) = delete;
    DisplayOnDemand& operator=(const DisplayOnDemand&) = delete;

    const std::string& display() const { return display_; }
    /// Whether any client has connected.
    bool connectedTo() const
    {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            return false;
        ::close(client);
        return true;
    }

private:
    std::string display_;
    std::string socketPath_;
    std::string lockPath_;
    int listener_ = -1;
};

TEST(XClientSlots, ADisplayWhoseServerIsNotRunningIsNeverConnectedTo)
{
    const DisplayOnDemand onDemand;
    if (onDemand.display().empty())
        GTEST_SKIP() << "cannot make a display in /tmp/.X11-unix here";
    EXPECT_FALSE(xServerRunning(onDemand.display()));
    TestClock clock;
    XClientSlots slots(onDemand.display(), xServerRunning, retry, clock.function());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(slots.percent(), 0);
        clock.passRetry();
    }
    EXPECT_FALSE(onDemand.connectedTo());

    const XvfbServer server({});
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    EXPECT_TRUE(xServerRunning(server.display()));
}

TEST(XClientSlots, ALockFileOfAProcessThatIsGoneKeepsNothing)
{
    // A compositor killed without tidying up; a server started since with
    // -displayfd writes no lock file of its own.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const DisplayOnDemand leftover(gone);
    if (leftover.display().empty())
        GTEST_SKIP() << "cannot make a display in /tmp/.X11-unix here";
    EXPECT_TRUE(xServerRunning(leftover.display()));
}

TEST(XClientSlots, AServerCheckThatHangsHoldsUpNoRead)
{
    ReaderProcess reader([] {
        int never[2];
        if (::pipe(never) != 0)
            return false;
        // Waits for a byte that never comes.
        const auto hangs = [fd = never[0]](const std::string&) {
            char byte = 0;
            return ::read(fd, &byte, 1) == 1;
        };
        TestClock clock;
        XClientSlots slots(":65001", hangs, retry, clock.function());
        for (int i = 0; i < 5; ++i) {
            if (slots.percent() != 0)
                return false;
            clock.passRetry();
        }
        return true;
    });
    EXPECT_TRUE(reader.succeeded());
}

/// A lock file that no X server made, for a display number not in use: what
/// any local user can put there. Gone with the object.
class PlantedLockFile {
public:
    explicit PlantedLockFile(const std::function<bool(const std::string& path)>& make)
    {
        for (int number = 700 + getpid() % 200; number < 1000 && display_.empty(); ++number) {
            const std::string n = std::to_string(number);
            path_ = "/tmp/.X" + n + "-lock";
            if (::access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) != 0 && make(path_))
                display_ = ":" + n;
        }
    }
    ~PlantedLockFile()
    {
        if (!display_.empty())
            ::unlink(path_.c_str());
    }
    PlantedLockFile(const PlantedLockFile&) = delete;
    PlantedLockFile& operator=(const PlantedLockFile&) = delete;

    const std::string& display() const { return display_; }

private:
    std::string display_;
    std::string path_;
};

TEST(XClientSlots, ALockFileThatIsNoRegularFileHoldsNothingUp)
{
    // Opening a FIFO to read waits for a writer; so does opening it through a link.
    const std::pair<const char*, std::function<bool(const std::string&)>> kinds[] = {
        {"FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }},
        {"link to a FIFO",
         [](const std::string& path) {
             const std::string fifo = path + ".fifo";
             return ::mkfifo(fifo.c_str(), 0644) == 0 && ::symlink(fifo.c_str(), path.c_str()) == 0;
         }},
    };
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        const PlantedLockFile lock(make);
        if (lock.display().empty())
            GTEST_SKIP() << "cannot make a lock file in /tmp here";
        const std::string display = lock.display();
        ReaderProcess reader([&] {
            xServerRunning(display);
            TestClock clock;
            XClientSlots slots(display, xServerRunning, retry, clock.function());
            for (int i = 0; i < 5; ++i) {
                if (slots.percent() != 0)
                    return false;
                clock.passRetry();
            }
            return true;
        });
        EXPECT_TRUE(reader.succeeded());
        ::unlink(("/tmp/.X" + display.substr(1) + "-lock.fifo").c_str());
    }
}

} // namespace
} // namespace kelvo
