// Two copies of the program on one threshold file, at the same moment, in two
// processes: saving, loading or starting up.
#include "alarmlist/AlarmFile.h"
#include "alarmlist/TemporaryFile.h"
#include "core/KelvoError.h"
#include "support/ScratchDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// What a child did: successes, expected failures, anything else.
struct Outcome {
    // In saves and loads each round raises one of the three counters below, so they add up to
    // attempts.
    int attempts = 0;
    int done = 0;
    int refused = 0;
    int wrong = 0;
};

/// A child process running body; its outcome comes back through a pipe.
class Child {
public:
    // Forks at once, so two objects made one after the other have their bodies running side by
    // side. If the pipe cannot be made, the members stay at -1 and finish reports false.
    Child(Outcome (*body)(const std::string&), const std::string& path)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const Outcome outcome = body(path);
            // Outcome is four plain ints and both sides are the same program, so its raw bytes can
            // cross the pipe, in one write. _exit then ends the child without going back into the
            // test framework or running the parent's exit handlers a second time.
            const bool sent = ::write(channel[1], &outcome, sizeof outcome) == sizeof outcome;
            ::_exit(sent ? 0 : 1);
        }
        ::close(channel[1]);
        // With the parent's own write end closed, a child that dies without writing gives finish
        // an end of file instead of a read that never returns.
        channel_ = channel[0];
    }

    /// Waits for the child's end; false when it did not end well.
    bool finish(Outcome& outcome)
    {
        // Blocks until the child has written its result or gone.
        const bool got = ::read(channel_, &outcome, sizeof outcome) == sizeof outcome;
        ::close(channel_);
        int status = 0;
        // waitpid comes first in the condition, so the child is reaped even when nothing was read.
        return ::waitpid(pid_, &status, 0) == pid_ && got && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int channel_ = -1;
};

const std::vector<std::string> oldList = {"10", "20", "30", "40", "50"};
// Longer than the old list, so a mix of the two would show.
const std::vector<std::string> newList = {"15", "25", "35", "45", "55", "65", "75", "85", "95"};
constexpr int rounds = 1000;

Outcome saves(const std::string& path)
{
    Outcome outcome;
    // The text of a refusal is compared in full, so that any other KelvoError counts as wrong.
    const std::string refusal = "Datei " + path + " kann nicht erstellt werden";
    for (; outcome.attempts < rounds; ++outcome.attempts) {
        try {
            // Even rounds write the new list and odd ones the old, so the length of the file
            // changes with each save.
            writeAlarmFile(path, outcome.attempts % 2 == 0 ? newList : oldList);
            ++outcome.done;
        } catch (const KelvoError& error) {
            ++(error.what() == refusal ? outcome.refused : outcome.wrong);
        }
    }
    return outcome;
}

Outcome loads(const std::string& path)
{
    Outcome outcome;
    const std::string refusal = "Datei " + path + " kann nicht geöffnet werden";
    for (; outcome.attempts < rounds; ++outcome.attempts) {
        try {
            const auto entries = readAlarmFile(path);
            // A load must see one of the two lists whole; a mix, a shortened or an empty list is
            // wrong.
            ++(entries == oldList || entries == newList ? outcome.done : outcome.wrong);
        } catch (const KelvoError& error) {
            ++(error.what() == refusal ? outcome.refused : outcome.wrong);
        }
    }
    return outcome;
}

Outcome cleanUps(const std::string& path)
{
    Outcome outcome;
    // There is no result to judge, so a round that returns counts as done.
    for (; outcome.attempts < rounds; ++outcome.attempts, ++outcome.done)
        removeLeftoverTemporaries(path);
    return outcome;
}

class AlarmFileRace : public testing::Test {
protected:
    void SetUp() override { writeAlarmFile(path, oldList); }

    // Initialised in this order, each from the one before; path must exist before SetUp writes to
    // it.
    const ScratchDirectory scratch{"kelvo-race"};
    const fs::path dir = scratch.path();
    const std::string path = (dir / "Alarm.dat").string();
};

TEST_F(AlarmFileRace, NeitherLoadsNorSavesFailEachOtherAndLoadsSeeWholeLists)
{
    using Body = Outcome (*)(const std::string&);
    // A saver with a loader, then two of the same kind, since readers may share the file while
    // savers must take turns.
    const std::pair<Body, Body> pairs[] = {{saves, loads}, {loads, loads}, {saves, saves}};
    for (const auto& [one, other] : pairs) {
        Child first(one, path);
        Child second(other, path);
        Outcome firstDone;
        Outcome secondDone;
        // Both children are already running when the first is waited for, so their rounds can
        // overlap.
        ASSERT_TRUE(first.finish(firstDone));
        ASSERT_TRUE(second.finish(secondDone));
        for (const Outcome& result : {firstDone, secondDone}) {
            EXPECT_EQ(result.wrong, 0) << "a mixed list or an unexpected error";
            EXPECT_EQ(result.refused, 0) << "one copy kept the other from the file";
            EXPECT_EQ(result.done, result.attempts);
        }
        const auto entries = readAlarmFile(path);
        EXPECT_TRUE(entries == oldList || entries == newList);
        // The one entry allowed is Alarm.dat itself.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
            << "a temporary file was left";
    }
}

TEST_F(AlarmFileRace, ACopyStartingUpNeverTakesTheFileOfASaveForALeftover)
{
    // The clean-up at start looks at every temporary file while saves make theirs.
    Child saver(saves, path);
    Child starter(cleanUps, path);
    Outcome saved;
    Outcome cleaned;
    ASSERT_TRUE(saver.finish(saved));
    ASSERT_TRUE(starter.finish(cleaned));

    // Had the clean-up removed a temporary file before its save could rename it, that save would
    // have failed and done would fall behind attempts.
    EXPECT_EQ(saved.done, saved.attempts) << saved.refused << " saves failed";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "a temporary file was left";
}

} // namespace
} // namespace kelvo
