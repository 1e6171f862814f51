// One copy a session: later starts hand over to the copy that has the session,
// sessions apart never meet. Two copies are two claims in this process: each
// opens the lock file anew, and flock holds between open files, not processes.
#include "app/SessionClaim.h"
#include "app/SessionServer.h"
#include "support/ScratchDirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

namespace kelvo {
namespace {

using Outcome = SessionClaim::Outcome;
using namespace std::chrono_literals;

TEST(SessionName, IsTheDisplayTheSessionShowsOn)
{
    // The Wayland name wins over the X display when both are set. From an X display the screen
    // number is dropped, so :0 and :0.1 are one session, x0, while a host is kept and its colon
    // turned into a hyphen. Slashes and spaces become underscores, because the name ends up in a
    // file name and must not lead into another directory.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"wayland-0", ":0", "wayland-0"},
        {"", ":0", "x0"},
        {"", ":0.1", "x0"},
        {"", "unix:3", "x3"},
        {"", "host.example:10.0", "xhost.example-10"},
        {"/run/user/1000/wayland-1", "", "_run_user_1000_wayland-1"},
        {"", "not a display/", "not_a_display_"},
        {"", "", ""},
    };
    for (const auto& [wayland, x, name] : cases)
        EXPECT_EQ(sessionName(wayland, x), name) << wayland << " " << x;
}

TEST(SessionName, PlaceIsInTheRuntimeDirectory)
{
    const SessionPlace place = sessionPlace("/run/user/1000", "x0");
    EXPECT_EQ(place.lock, "/run/user/1000/kelvo-x0.lock");
    EXPECT_EQ(place.socket, "/run/user/1000/kelvo-x0.socket");
    // A slash at the end of the directory is not doubled, and an empty session name leaves out the
    // hyphen too.
    EXPECT_EQ(sessionPlace("/tmp/r/", "").lock, "/tmp/r/kelvo.lock");
    // Without a runtime directory the path is empty rather than one at the root; claimSession
    // turns such a place into Unguarded, as a later test shows.
    EXPECT_EQ(sessionPlace("", "x0").lock, "");
}

TEST(SessionRequest, CarriesTheTokenAndNothingElseIsOne)
{
    // The third token holds a quote, a newline, a backslash and a letter outside ASCII, so it
    // comes back whole only if it is escaped on the way.
    for (const std::string token : {"", "kwin-1234", "a \"quoted\"\nline \\ ü"}) {
        const std::string line = requestLine(ShowRequest{token});
        ASSERT_EQ(line.back(), '\n');
        // The reader takes bytes up to the first newline, so a raw newline inside the token would
        // cut the request short.
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        const auto request = parseRequest(line);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->activationToken, token);
    }
    for (const char* line : {"", "show\n", "{}\n", "{\"request\":\"quit\"}\n", "[1,2]\n"})
        EXPECT_FALSE(parseRequest(line).has_value()) << line;
}

// Gives an empty string for a file that cannot be opened, so a comparison with expected text fails
// instead of throwing.
std::string fileText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/// Plays the copy that has the session: takes one later start's request and
/// answers it as the program does.
std::string answerOne(int listener)
{
    // Blocks until a later start connects, so this has to run on a thread of its own beside the
    // claim.
    const FileDescriptor connection(::accept(listener, nullptr, nullptr));
    std::string line;
    char c = 0;
    // Reads one byte at a time and stops at the newline. It also stops when the other side closes
    // or the read fails, so the line may come back without a newline; callers check it with
    // parseRequest.
    while (line.find('\n') == std::string::npos && ::read(connection.get(), &c, 1) == 1)
        line += c;
    writeAll(connection.get(), shownAnswer);
    return line;
}

class SessionClaimTest : public ::testing::Test {
protected:
    // Claims the fixture's one place, so two calls in a test compete for the same session. A
    // request of nullopt means that a running copy is not to be asked; patience bounds the wait
    // for its answer.
    SessionClaim claim(std::optional<ShowRequest> request = ShowRequest{},
                       std::chrono::milliseconds patience = 5s) const
    {
        return claimSession(place, request, patience);
    }

    // Has to stand before place, which is built from its path.
    ScratchDirectory runtime{"kelvo-runtime"};
    SessionPlace place = sessionPlace(runtime.path().string(), "x0");
};

TEST_F(SessionClaimTest, TheFirstStartTakesTheSessionWhereOneDiedBefore)
{
    // What a copy killed at once leaves: its socket, and its process in the lock.
    std::ofstream(place.socket) << "stale";
    // The number names a process, but no one holds a flock on the file, so the session is free.
    // What the file says must not decide that.
    std::ofstream(place.lock) << "999999\n";
    const SessionClaim first = claim();
    ASSERT_EQ(first.outcome, Outcome::First) << first.problem;
    EXPECT_TRUE(first.lock.valid());
    EXPECT_TRUE(first.listener.valid());
    EXPECT_EQ(first.problem, "");
    // The whole text is compared because the new number may be shorter than the old: 4321 written
    // over 999999 without truncating would leave a stray 9 on a second line.
    EXPECT_EQ(fileText(place.lock), std::to_string(::getpid()) + "\n");
    struct stat status {};
    ASSERT_EQ(::stat(place.socket.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // Read and write for the owner and nothing for others, so other users cannot connect to the
    // socket.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SessionClaimTest, ALaterStartHandsItsTokenToTheCopyThatRuns)
{
    const SessionClaim first = claim();
    ASSERT_EQ(first.outcome, Outcome::First);
    std::string asked;
    // The answering side must already be on its own thread, as the claim on the next line waits
    // for the answer. The string asked may be read only after the join.
    std::thread copy([&] { asked = answerOne(first.listener.get()); });
    const SessionClaim later = claim(ShowRequest{"token-42"});
    copy.join();
    EXPECT_EQ(later.outcome, Outcome::Shown);
    // Both claims run in this process, so the holder that the later one finds is the test's own
    // process id.
    EXPECT_EQ(later.holder, ::getpid());
    EXPECT_FALSE(later.lock.valid());
    ASSERT_TRUE(parseRequest(asked).has_value());
    EXPECT_EQ(parseRequest(asked)->activationToken, "token-42");
}

TEST_F(SessionClaimTest, ACopyThatDoesNotAnswerIsNotWaitedForLong)
{
    // It listens (the kernel takes the connection) but never reads: hung.
    const SessionClaim first = claim();
    ASSERT_EQ(first.outcome, Outcome::First);
    // The short patience is what ends this claim: the first copy keeps both its lock and its
    // listener, so the session never becomes free.
    const SessionClaim later = claim(ShowRequest{}, 200ms);
    EXPECT_EQ(later.outcome, Outcome::NoAnswer);
    EXPECT_EQ(later.holder, ::getpid());
}

TEST_F(SessionClaimTest, ARestoredSessionAsksNothingOfTheCopyThatRuns)
{
    const SessionClaim first = claim();
    ASSERT_EQ(first.outcome, Outcome::First);
    EXPECT_EQ(claim(std::nullopt).outcome, Outcome::Running);
    ::fcntl(first.listener.get(), F_SETFL, O_NONBLOCK);
    // With O_NONBLOCK set, accept fails at once when no connection is queued; otherwise the test
    // would hang here exactly when the code is right.
    EXPECT_LT(::accept(first.listener.get(), nullptr, nullptr), 0) << "a connection was made";
}

TEST_F(SessionClaimTest, ACopyThatEndsWhileAskedLeavesTheSessionToTheLaterStart)
{
    SessionClaim first = claim();
    ASSERT_EQ(first.outcome, Outcome::First);
    SessionClaim later;
    // Runs apart because the claim blocks until the first copy answers or goes; later must not be
    // read before the join.
    std::thread start([&] { later = claim(); });
    // The later start has asked; the copy ends without answering.
    FileDescriptor asked(::accept(first.listener.get(), nullptr, nullptr));
    ASSERT_TRUE(asked.valid());
    // Closing the connection first ends the wait for an answer while the lock is still held for a
    // moment. The later start can become First only once the lock is gone, so it must not settle
    // on what it finds right after the connection drops.
    asked.reset();
    first.lock.reset();
    first.listener.reset();
    start.join();
    EXPECT_EQ(later.outcome, Outcome::First) << later.problem;
    EXPECT_EQ(fileText(place.lock), std::to_string(::getpid()) + "\n");
}

TEST_F(SessionClaimTest, SessionsApartDoNotMeet)
{
    const SessionClaim first = claim();
    ASSERT_EQ(first.outcome, Outcome::First);
    ScratchDirectory otherRuntime("kelvo-runtime");
    // The same display name in another runtime directory is another session, and so is another
    // display in the same directory below. With no patience at all, both still come out as First,
    // since there is no one to wait for.
    const SessionClaim otherUser =
        claimSession(sessionPlace(otherRuntime.path().string(), "x0"), ShowRequest{}, 0ms);
    EXPECT_EQ(otherUser.outcome, Outcome::First);
    const SessionClaim otherDisplay =
        claimSession(sessionPlace(runtime.path().string(), "x1"), ShowRequest{}, 0ms);
    EXPECT_EQ(otherDisplay.outcome, Outcome::First);
}

TEST_F(SessionClaimTest, APlaceThatCannotBeUsedLeavesTheStartUnguarded)
{
    const SessionClaim nowhere = claimSession(sessionPlace("", "x0"), ShowRequest{}, 0ms);
    EXPECT_EQ(nowhere.outcome, Outcome::Unguarded);
    EXPECT_NE(nowhere.problem.find("XDG_RUNTIME_DIR"), std::string::npos) << nowhere.problem;

    // The directory is missing, so the lock file cannot be made; the problem has to name the path
    // and the reason, in German as the user sees it.
    const SessionClaim missing =
        claimSession(sessionPlace((runtime.path() / "gone").string(), "x0"), ShowRequest{}, 0ms);
    EXPECT_EQ(missing.outcome, Outcome::Unguarded);
    EXPECT_NE(missing.problem.find("gone/kelvo-x0.lock"), std::string::npos) << missing.problem;
    EXPECT_NE(missing.problem.find("nicht gefunden"), std::string::npos) << missing.problem;

    // A socket address on Linux holds 108 bytes, which 120 characters overrun, while a file name
    // of that length is still allowed. So the lock could be taken though the socket cannot be
    // bound, and the last check here makes sure that it is not kept.
    const SessionClaim tooLong = claimSession(
        sessionPlace(runtime.path().string(), std::string(120, 'x')), ShowRequest{}, 0ms);
    EXPECT_EQ(tooLong.outcome, Outcome::Unguarded);
    EXPECT_NE(tooLong.problem.find("zu lang"), std::string::npos) << tooLong.problem;
    EXPECT_FALSE(tooLong.lock.valid()) << "a start without the rule must not keep others out";
}

TEST_F(SessionClaimTest, WhatTheUserHasAtThePlaceNeitherSplitsTheSessionNorIsTouched)
{
    const std::filesystem::path elsewhere = runtime.path() / "elsewhere";
    // Each case only describes how to set the place up; the functions run later in the loop, after
    // the directory has been emptied.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a directory at the socket",
         [&] {
             // The file inside makes the directory one that a plain rmdir or unlink cannot remove,
             // and shows afterwards whether the contents were touched.
             std::filesystem::create_directory(place.socket);
             std::ofstream(place.socket + "/mine") << "mine";
         }},
        {"a directory at the lock",
         [&] {
             std::filesystem::create_directory(place.lock);
             std::ofstream(place.lock + "/mine") << "mine";
         }},
        {"a link at the lock to a file",
         [&] {
             std::ofstream(elsewhere) << "mine";
             std::filesystem::create_symlink(elsewhere, place.lock);
         }},
        {"a link at the lock to nothing",
         [&] { std::filesystem::create_symlink(elsewhere, place.lock); }},
        {"a FIFO at the lock", [&] { ASSERT_EQ(::mkfifo(place.lock.c_str(), 0600), 0); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        // Clears what the case before left, its lock and socket included. The claims of that case
        // are gone by then, as they live in the inner block below.
        for (const auto& entry : std::filesystem::directory_iterator(runtime.path()))
            std::filesystem::remove_all(entry.path());
        make();
        {
            // First alone would not be enough: the later claim must also reach this copy and learn
            // its process id, or two copies would run side by side in one session.
            const SessionClaim first = claim();
            ASSERT_EQ(first.outcome, Outcome::First) << first.problem;
            std::string asked;
            std::thread copy([&] { asked = answerOne(first.listener.get()); });
            const SessionClaim later = claim(ShowRequest{"token"});
            copy.join();
            EXPECT_EQ(later.outcome, Outcome::Shown);
            EXPECT_TRUE(parseRequest(asked).has_value());
            EXPECT_EQ(later.holder, ::getpid());
            EXPECT_EQ(claim(std::nullopt).outcome, Outcome::Running);
        }
        // Left as it was: nothing followed, nothing removed.
        for (const std::string& path : {place.socket, place.lock}) {
            // symlink_status looks at the entry itself, so a link is not taken for its target, and
            // a path with nothing at it is simply skipped.
            if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
                EXPECT_EQ(fileText(path + "/mine"), "mine");
            }
        }
        if (std::filesystem::is_symlink(place.lock)) {
            EXPECT_EQ(std::filesystem::read_symlink(place.lock), elsewhere);
            // For the dangling link the target must still be missing: opening the lock through the
            // link with O_CREAT would have made it.
            const bool dangling = std::string(name).find("nothing") != std::string::npos;
            EXPECT_EQ(std::filesystem::exists(elsewhere), !dangling);
            if (!dangling) {
                EXPECT_EQ(fileText(elsewhere), "mine");
            }
        }
        if (std::string(name).find("FIFO") != std::string::npos) {
            EXPECT_TRUE(std::filesystem::is_fifo(place.lock));
        }
    }
}

/// Runs the event loop until done, at most a few seconds.
void runUntil(const std::atomic<bool>& done)
{
    QElapsedTimer clock;
    clock.start();
    // Returns quietly when the time is up, so callers judge by the outcome and not by the return.
    // The loop is needed because the server lives on this thread and gets its connections as
    // events.
    while (!done && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST_F(SessionClaimTest, TheServerShowsTheWindowForEachLaterStartAndAnswers)
{
    SessionClaim first = claim();
    ASSERT_EQ(first.outcome, Outcome::First);
    // The listener moves into the server but the lock stays in first, which must therefore outlive
    // the claims below; without it a later start would take the session itself.
    SessionServer server(std::move(first.listener));
    QStringList tokens;
    QObject::connect(&server, &SessionServer::showRequested,
                     [&](const QString& token) { tokens.append(token); });
    // An empty token is a request as well: the window is to be shown even when the desktop gave
    // nothing to activate it with.
    for (const char* token : {"gnome-shell/kelvo/1-0-TIME123", ""}) {
        std::atomic<bool> done = false;
        SessionClaim later;
        std::thread start([&] {
            later = claim(ShowRequest{token});
            // Set after later has been written, so the loop ends with the result in place.
            done = true;
        });
        runUntil(done);
        start.join();
        EXPECT_EQ(later.outcome, Outcome::Shown) << token;
    }
    EXPECT_EQ(tokens, QStringList({QStringLiteral("gnome-shell/kelvo/1-0-TIME123"), QString()}));
}

TEST_F(SessionClaimTest, TheServerShowsNothingForAnythingElse)
{
    SessionClaim first = claim();
    ASSERT_EQ(first.outcome, Outcome::First);
    SessionServer server(std::move(first.listener));
    int shown = 0;
    QObject::connect(&server, &SessionServer::showRequested, [&] { ++shown; });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy adds no zero at the end; the address was zeroed and the last byte is left alone, which
    // ends the path.
    place.socket.copy(address.sun_path, sizeof address.sun_path - 1);
    const FileDescriptor other(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Succeeds before the event loop runs, since the kernel queues the connection on the listening
    // socket.
    ASSERT_EQ(::connect(other.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(writeAll(other.get(), "{\"request\":\"quit\"}\n"));
    std::atomic<bool> closed = false;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        char c = 0;
        // An answer would give 1 here; 0 is the server closing the connection, and a negative
        // result an error on it. done is kept apart from closed so that the loop also ends when an
        // answer does come.
        closed = ::read(other.get(), &c, 1) <= 0;
        done = true;
    });
    runUntil(done);
    reader.join();
    EXPECT_TRUE(closed) << "the connection was answered";
    EXPECT_EQ(shown, 0);
}

} // namespace
} // namespace kelvo
