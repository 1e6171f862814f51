/*
 * Exercises reading, saving and cleaning up the threshold file on a real file system. The fixture
 * gives each test its own directory, and forked children stand in for another copy of the program,
 * an unprivileged user or a process with a file size limit. Such children send back text or an
 * exit code and the parent does the checking, because an assertion failing in a child would not
 * reach the test's result. For the clean-up tests, CaughtSave stops a real save while its
 * temporary file exists.
 */
#include "alarmlist/AlarmFile.h"
#include "alarmlist/TemporaryFile.h"
#include "core/FileDescriptor.h"
#include "core/KelvoError.h"
#include "support/ScratchDirectory.h"

#include <acl/libacl.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <ostream>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does, so a test that
// must tell them apart checks for existence as well.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The mode is set by chmod after writing, since the umask would take bits away at creation. The
// stream is a temporary, closed and flushed before the chmod.
void putFile(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

// Follows links; a path that cannot be examined gives 0.
mode_t permissionsOf(const std::string& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// The KelvoError text an action throws, empty when it throws none.
std::string errorOf(const std::function<void()>& action)
{
    // Other exceptions pass through, and so fail the test that runs the action.
    try {
        action();
    } catch (const KelvoError& error) {
        return error.what();
    }
    return {};
}

// Runs body in a child process and gives back the text it returned.
std::string inChild(const std::function<std::string()>& body)
{
    // One pipe from child to parent. The child's text ends where the pipe does, so no length is
    // sent.
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string result = body();
        // _exit keeps the child from returning into the test and from flushing output buffers
        // copied from the parent.
        const ssize_t written = ::write(channel[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[256];
    ssize_t got = 0;
    // Reads up to the end of file, which comes once the child has gone, as the parent has closed
    // its own write end. Waiting for the child first could hang both if the text were larger than
    // the pipe holds.
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return result;
}

// Returned in place of an error text; callers compare with it to skip the case.
constexpr char cannotDrop[] = "cannot drop privileges";

// Root passes every permission check, so permission cases run in a child that
// has become "nobody" first.
std::string asUnprivileged(const std::string& dir, const std::function<std::string()>& body)
{
    return inChild([&] {
        // For root, setuid changes the real, effective and saved user together, so there is no way
        // back; hence the child. An ordinary user runs the body as itself.
        if (::geteuid() == 0 && ::setuid(65534) != 0)
            return std::string(cannotDrop);
        // The temporary folder may itself be closed to "nobody"; body would then fail for a reason
        // that is not under test.
        if (::access(dir.c_str(), X_OK) != 0)
            return std::string(cannotDrop);
        return body();
    });
}

/// Another process holding a lock on a file (exclusive unless told otherwise)
/// until destroyed, or for a moment only: a copy saving or reading.
class LockHolder {
public:
    explicit LockHolder(const std::string& path, int operation = LOCK_EX,
                        std::optional<std::chrono::milliseconds> moment = std::nullopt)
    {
        // The child sends one byte through ready, '1' when it has the lock. Nothing is ever
        // written to release: closing its write end is the signal to let go.
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // Opened after the fork, because a flock lock belongs to the open file description. A
            // descriptor inherited from the parent would share it, and the lock would outlive the
            // child.
            const int fd = ::open(path.c_str(), O_RDONLY);
            const char locked = fd >= 0 && ::flock(fd, operation | LOCK_NB) == 0 ? '1' : '0';
            if (::write(ready[1], &locked, 1) == 1) {
                // Without a moment the timeout is -1 and poll waits until the parent closes its
                // end; with 100ms it returns by itself and the child's exit drops the lock.
                pollfd released{release[0], POLLIN, 0};
                ::poll(&released, 1, moment ? static_cast<int>(moment->count()) : -1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char locked = '0';
        // Blocks until the child has tried for the lock, so that it is in place, or known to have
        // failed, when the constructor returns.
        locked_ = ::read(ready[0], &locked, 1) == 1 && locked == '1';
        ::close(ready[0]);
    }
    // Closing the pipe ends the child's poll, and waiting for its exit makes sure that the lock is
    // gone before the next step of a test.
    ~LockHolder()
    {
        ::close(releaseFd_);
        ::waitpid(pid_, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool locked_ = false;
};

class AlarmFileTest : public testing::Test {
protected:
    // mkdtemp makes the directory with mode 0700, which would keep the unprivileged child out.
    void SetUp() override { ::chmod(dir_.c_str(), 0755); }
    // A case may have taken the write permission away; the directory goes after this.
    void TearDown() override { ::chmod(dir_.c_str(), 0755); }

    // Both texts are built from path_ at the time of the call, so they stay right in a test that
    // points path_ elsewhere.
    std::string openError() const { return "Datei " + path_ + " kann nicht geöffnet werden"; }
    std::string createError() const { return "Datei " + path_ + " kann nicht erstellt werden"; }

    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // A search allowed to match at position 0 alone, that is, a test for the prefix.
            if (name.rfind(".Alarm.dat.", 0) == 0)
                names.push_back(name);
        }
        return names;
    }

    // Declared in the order of use: dir_ is taken from scratch_, and path_ from dir_.
    const ScratchDirectory scratch_{"kelvo-alarm"};
    const std::string dir_ = scratch_.path().string();
    std::string path_ = dir_ + "/Alarm.dat";
};

TEST_F(AlarmFileTest, ExistsOnlyForARegularFile)
{
    putFile(dir_ + "/file", "10\r\n");
    fs::create_directory(dir_ + "/dir");
    fs::create_symlink(dir_ + "/file", dir_ + "/linkToFile");
    fs::create_symlink(dir_ + "/dir", dir_ + "/linkToDir");
    fs::create_symlink(dir_ + "/gone", dir_ + "/dangling");
    // Links are followed, so a link counts as what it leads to, and one that leads nowhere as no
    // file.
    const std::pair<std::string, bool> cases[] = {
        {"file", true}, {"linkToFile", true}, {"missing", false},
        {"dir", false}, {"linkToDir", false}, {"dangling", false},
    };
    for (const auto& [name, exists] : cases)
        EXPECT_EQ(alarmFileExists(dir_ + "/" + name), exists) << name;
}

TEST_F(AlarmFileTest, ReadGivesTheEntriesInFileOrder)
{
    // LF and CR LF are mixed here, byte E4 is an a-umlaut in code page 1252, and the last CR LF
    // stands alone and gives an empty entry.
    putFile(path_, "50\n10\r\n\xe4\r\n\r\n");
    EXPECT_EQ(readAlarmFile(path_), (std::vector<std::string>{"50", "10", "\u00e4", ""}));
}

TEST_F(AlarmFileTest, ReadTakesLargeFilesWhole)
{
    // One line of 10 MiB without a line end, below the 16 MiB at which reading is refused.
    const std::string longLine(10 * 1024 * 1024, '7');
    putFile(path_, longLine);
    const auto single = readAlarmFile(path_);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], longLine);

    std::string manyLines;
    // A million short lines, about 3.9 MB. Entry 123456 holds 123456 % 100, which is 56, and the
    // last one 999999 % 100, which is 99.
    for (int i = 0; i < 1000000; ++i)
        manyLines += std::to_string(i % 100) + "\r\n";
    putFile(path_, manyLines);
    const auto many = readAlarmFile(path_);
    ASSERT_EQ(many.size(), 1000000u);
    EXPECT_EQ(many.front(), "0");
    EXPECT_EQ(many[123456], "56");
    EXPECT_EQ(many.back(), "99");
}

TEST_F(AlarmFileTest, ReadTakesWholeWhatHasNoSizeBeforehand)
{
    // A file of /proc says it is empty and holds more: a waiting child's
    // environment, whose one variable is a list of many entries.
    std::string lines = "LIST=\r\n";
    // With "LIST=" in front this makes 10001 lines and about 59 kB, which fits within the 128 KiB
    // Linux allows for a single environment string.
    for (int i = 0; i < 10000; ++i)
        lines += std::to_string(i) + "\r\n";
    // Becomes the standard input of cat, which waits there as long as the parent keeps the write
    // end open.
    int ready[2] = {-1, -1};
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        char* const argv[] = {const_cast<char*>("cat"), nullptr};
        char* const envp[] = {lines.data(), nullptr};
        ::dup2(ready[0], STDIN_FILENO);
        ::close(ready[1]);
        ::execve("/bin/cat", argv, envp);
        ::_exit(127);
    }
    ::close(ready[0]);
    const std::string environ = "/proc/" + std::to_string(child) + "/environ";
    // The environment is the new one once the program has replaced the fork.
    while (fileBytes(environ).rfind("LIST=", 0) != 0) {
        // 0 means that the child is still running. Had it ended, the loop would wait for an
        // environment that never comes.
        ASSERT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "cat did not start";
        std::this_thread::yield();
    }
    struct stat status {};
    ASSERT_EQ(::stat(environ.c_str(), &status), 0);
    // Confirms that the reported size is no help, so the read has to go on until the end of the
    // data.
    EXPECT_EQ(status.st_size, 0);
    fs::create_symlink(environ, path_);
    // Must come before the pipe is closed: cat then ends, and its environment goes with it.
    const auto entries = readAlarmFile(path_);
    ::close(ready[1]);
    ::waitpid(child, nullptr, 0);
    // After the list, the environment's closing NUL where the kernel shows it.
    ASSERT_GE(entries.size(), 10001u);
    EXPECT_LE(entries.size(), 10002u);
    EXPECT_EQ(entries[0], "LIST=");
    EXPECT_EQ(entries[1], "0");
    // Index 0 is the "LIST=" line, so number 9999 is at 10000.
    EXPECT_EQ(entries[10000], "9999");
}

TEST_F(AlarmFileTest, ReadOfAFifoIsTheOpenErrorWithoutWaiting)
{
    // A FIFO in the file's place after its type was checked: with or without a
    // writer, which writes nothing, the read does not wait for it.
    for (const bool writer : {false, true}) {
        SCOPED_TRACE(writer ? "a writer" : "no writer");
        ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        // On Linux, opening a FIFO with O_RDWR does not block and counts as a writer. Without one,
        // a plain open for reading would wait.
        FileDescriptor held(writer ? ::open(path_.c_str(), O_RDWR | O_CLOEXEC) : -1);
        // Runs in a thread of its own so that a hang can be noticed. The future's destructor waits
        // for that thread, so a blocked read has to be freed below or the test would never end.
        auto read =
            std::async(std::launch::async, [&] { return errorOf([&] { readAlarmFile(path_); }); });
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waits on the FIFO";
            // A blocked open goes on once a writer comes, a blocked read once
            // the last writer has gone.
            FileDescriptor release(::open(path_.c_str(), O_RDWR | O_CLOEXEC));
            // Both descriptors must go, since either of them counts as a writer.
            held.reset();
            release.reset();
        }
        const std::string error = read.get();
        EXPECT_EQ(error, openError());
        fs::remove(path_);
    }
}

TEST_F(AlarmFileTest, AFileLargerThanAnyListIsTheOpenErrorWithoutBeingRead)
{
    // The largest size still read. The test goes one byte beyond it and, at the end, exactly to
    // it.
    constexpr off_t largest = 16 * 1024 * 1024;
    const std::pair<const char*, off_t> tooLarge[] = {
        {"one byte over", largest + 1},
        {"1 GiB", off_t{1} << 30},
        {"1 TiB", off_t{1} << 40},
    };
    for (const auto& [name, size] : tooLarge) {
        SCOPED_TRACE(name);
        putFile(path_, "10\r\n");
        // Sparse: the file claims the size without taking the disk space.
        ASSERT_EQ(::truncate(path_.c_str(), size), 0);
        EXPECT_EQ(errorOf([&] { readAlarmFile(path_); }), openError());
    }

    putFile(path_, "10\r\n");
    ASSERT_EQ(::truncate(path_.c_str(), largest), 0);
    // The file is "10\r\n" followed by zero bytes up to 16 MiB, and the first NUL ends the text,
    // so one entry remains.
    EXPECT_EQ(readAlarmFile(path_), std::vector<std::string>{"10"});
}

TEST_F(AlarmFileTest, ReadOfWhatIsNoReadableFileIsTheOpenError)
{
    // Each function puts something at path_ that is not a readable file; the first leaves the
    // place empty.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"missing", [] {}},
        {"directory", [&] { fs::create_directory(path_); }},
        {"dangling link", [&] { fs::create_symlink(dir_ + "/gone", path_); }},
    };
    for (const auto& [name, setUp] : cases) {
        SCOPED_TRACE(name);
        setUp();
        EXPECT_EQ(errorOf([&] { readAlarmFile(path_); }), openError());
        // Removes a link itself rather than its target, and does nothing when there is no file.
        fs::remove(path_);
    }
}

TEST_F(AlarmFileTest, WriteGivesExactlyTheFormattedBytes)
{
    // Three saves over one another, each shorter than the last, 20, 3 and 0 bytes, so that bytes
    // left from the older list would show.
    writeAlarmFile(path_, {"10", "20", "30", "40", "50"});
    EXPECT_EQ(fileBytes(path_), "10\r\n20\r\n30\r\n40\r\n50\r\n");
    writeAlarmFile(path_, {"\u00e4"});
    EXPECT_EQ(fileBytes(path_), "\xe4\r\n");
    writeAlarmFile(path_, {});
    EXPECT_TRUE(alarmFileExists(path_));
    EXPECT_EQ(fileBytes(path_), "");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AlarmFileTest, WriteKeepsTheOldFilesPermissions)
{
    // Modes such as 0664 cannot come from a new file under the common umask 022, so they show that
    // the old mode is carried over.
    for (const mode_t mode : {0600, 0640, 0604, 0664}) {
        putFile(path_, "old\r\n", mode);
        writeAlarmFile(path_, {"10"});
        EXPECT_EQ(permissionsOf(path_), mode) << std::oct << mode;
    }
}

TEST_F(AlarmFileTest, NewFileFollowsTheUmask)
{
    // A new file starts from 0666 less the mask: 022 gives 0644.
    const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
    // umask returns the old mask only by setting another, so 0 stands in until the loop sets its
    // own. The old one is put back at the end because it belongs to the whole process.
    const mode_t saved = ::umask(0);
    for (const auto& [mask, mode] : cases) {
        ::umask(mask);
        writeAlarmFile(path_, {"10"});
        EXPECT_EQ(permissionsOf(path_), mode) << std::oct << mask;
        // Otherwise the next save would find a file and keep its mode instead of following the new
        // mask.
        fs::remove(path_);
    }
    ::umask(saved);
}

TEST_F(AlarmFileTest, WriteThroughALinkRewritesItsTarget)
{
    const std::string target = dir_ + "/thresholds.txt";
    putFile(target, "old\r\n");
    fs::create_symlink(target, path_);
    writeAlarmFile(path_, {"10"});
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(fileBytes(target), "10\r\n");
    // A temporary file beside the target would carry the target's name, which leftovers() does not
    // look for.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().rfind(".thresholds.txt.", 0), std::string::npos);
}

TEST_F(AlarmFileTest, WriteWhereNoFileCanBeMadeIsTheCreateError)
{
    fs::create_directory(path_);
    EXPECT_EQ(errorOf([&] { writeAlarmFile(path_, {"10"}); }), createError());
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_TRUE(leftovers().empty());

    // Now the directory is missing too; createError() follows the changed path_.
    path_ = dir_ + "/missing/Alarm.dat";
    EXPECT_EQ(errorOf([&] { writeAlarmFile(path_, {"10"}); }), createError());
}

TEST_F(AlarmFileTest, ReadsShareTheFileAndASaveElsewhereIsWaitedForAMoment)
{
    using namespace std::chrono_literals;
    const std::string old = "50\r\n10\r\n";
    // operation is the lock the other process holds and moment how long, with no value for as long
    // as the holder exists. readable and writable say whether this process then gets through.
    struct Case {
        const char* name;
        int operation;
        std::optional<std::chrono::milliseconds> moment;
        bool readable;
        bool writable;
    };
    const Case cases[] = {
        // Another copy reading: reads go on side by side; a save waits for it.
        {"read going on", LOCK_SH, 100ms, true, true},
        // Another copy saving: both wait until it is done.
        {"save going on", LOCK_EX, 100ms, true, true},
        // A lock never let go is not waited for without end.
        {"read held", LOCK_SH, std::nullopt, true, false},
        {"save held", LOCK_EX, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool write : {false, true}) {
            // The file is rewritten before the lock is taken, and each round has a new holder,
            // since one with a moment lets go by itself.
            putFile(path_, old);
            const LockHolder holder(path_, c.operation, c.moment);
            // Without the lock in place, a success would prove nothing.
            ASSERT_TRUE(holder.locked());
            if (write) {
                EXPECT_EQ(errorOf([&] { writeAlarmFile(path_, {"20"}); }),
                          c.writable ? "" : createError());
                EXPECT_EQ(fileBytes(path_), c.writable ? "20\r\n" : old);
            } else {
                std::vector<std::string> entries;
                EXPECT_EQ(errorOf([&] { entries = readAlarmFile(path_); }),
                          c.readable ? "" : openError());
                const std::vector<std::string> expected = {"50", "10"};
                // A read that throws never assigns entries, so they stay empty.
                EXPECT_EQ(entries, c.readable ? expected : std::vector<std::string>());
            }
            EXPECT_TRUE(leftovers().empty());
        }
    }
}

TEST_F(AlarmFileTest, AFailedWriteLeavesTheOldFileAsItWas)
{
    // 20000 entries of 6 characters and a line end are 160000 bytes, far above the 4096 the child
    // may write.
    std::vector<std::string> big(20000, "123456");
    // The linked case matters by itself: a file with a second name is written over in place, so
    // its old bytes must survive a failure without the help of a rename.
    enum Old { none, plain, linked };
    for (const Old kind : {plain, none, linked}) {
        SCOPED_TRACE(kind == none    ? "no old file"
                     : kind == plain ? "over an old file"
                                     : "over a linked file");
        const bool hadFile = kind != none;
        const std::string old = "50\r\n10\r\n";
        if (hadFile)
            putFile(path_, old);
        if (kind == linked)
            fs::create_hard_link(path_, dir_ + "/other.dat");

        // The limit is set in a child because an ordinary process cannot raise its hard limit
        // again.
        const std::string error = inChild([&] {
            // The limit makes the kernel refuse the write; with SIGXFSZ ignored
            // the refusal reaches the program as an error instead of killing it.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return std::string("no limit");
            return errorOf([&] { writeAlarmFile(path_, big); });
        });

        // Not the create error: the file could be made, and it was the writing that failed.
        EXPECT_EQ(error, "Stream-Write-Fehler");
        EXPECT_EQ(fs::exists(path_), hadFile);
        EXPECT_EQ(fileBytes(path_), hadFile ? old : "");
        EXPECT_TRUE(leftovers().empty());
        fs::remove(path_);
        fs::remove(dir_ + "/other.dat");
    }
}

TEST_F(AlarmFileTest, PermissionsRefusedAreTheOpenAndCreateErrors)
{
    const std::string old = "50\r\n10\r\n";
    struct Case {
        const char* name;
        mode_t fileMode;
        mode_t dirMode;
        bool write;
    };
    // Two cases are refused although another way would be open. The owner of a read-only file
    // could replace it by a rename in a writable directory, and a file of mode 0666 in a read-only
    // directory could be written in place. Both count as create errors.
    const Case cases[] = {
        {"unreadable file", 0000, 0755, false},
        {"unreadable file written", 0000, 0755, true},
        {"read-only file", 0444, 0755, true},
        {"read-only directory", 0666, 0555, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putFile(path_, old, c.fileMode);
        ::chmod(dir_.c_str(), c.dirMode);
        const std::string error = asUnprivileged(dir_, [&] {
            return errorOf([&] {
                if (c.write)
                    writeAlarmFile(path_, {"20"});
                else
                    readAlarmFile(path_);
            });
        });
        ::chmod(dir_.c_str(), 0755);
        if (error == cannotDrop)
            GTEST_SKIP() << "cannot run as an unprivileged user here";
        EXPECT_EQ(error, c.write ? createError() : openError());
        // Checked before the chmod below changes the mode for the comparison of the bytes.
        EXPECT_EQ(permissionsOf(path_), c.fileMode);
        // Only root reads an unreadable file; the test's own user may not.
        ::chmod(path_.c_str(), 0600);
        EXPECT_EQ(fileBytes(path_), old);
        EXPECT_TRUE(leftovers().empty());
        fs::remove(path_);
    }
}

// What a save must carry over to the file that takes the old one's place: owner, group, mode,
// access list and one extended attribute.
struct Attributes {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::string acl;
    std::string note;

    bool operator==(const Attributes& other) const
    {
        return std::tie(owner, group, mode, acl, note) ==
               std::tie(other.owner, other.group, other.mode, other.acl, other.note);
    }
};

// Used by the test framework to print both sides of a failed comparison. The stream goes back to
// decimal after the mode.
std::ostream& operator<<(std::ostream& out, const Attributes& a)
{
    return out << a.owner << ":" << a.group << " " << std::oct << a.mode << std::dec << " ["
               << a.acl << "] note=" << a.note;
}

// Names in the "user." space can be set without root by whoever may write the file.
constexpr char note[] = "user.kelvo.note";

Attributes attributesOf(const std::string& path)
{
    Attributes a;
    struct stat status {};
    ::stat(path.c_str(), &status);
    a.owner = status.st_uid;
    a.group = status.st_gid;
    a.mode = status.st_mode & 07777;
    // On a file system without access lists this gives null and acl stays empty, so two such files
    // still compare equal. The list and its text are each freed with acl_free.
    if (acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS)) {
        if (char* text = ::acl_to_any_text(acl, nullptr, ',', 0)) {
            a.acl = text;
            ::acl_free(text);
        }
        ::acl_free(acl);
    }
    char value[64];
    // A missing attribute gives -1, as does one longer than the buffer; note then stays empty.
    const ssize_t length = ::getxattr(path.c_str(), note, value, sizeof value);
    if (length > 0)
        a.note.assign(value, static_cast<std::size_t>(length));
    return a;
}

// The user "nobody" and the group "nogroup" of Debian.
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

TEST_F(AlarmFileTest, ASaveByRootKeepsWhatTheUsersFileHadAndTheUserSavesAgain)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to save another user's file";
    putFile(path_, "50\r\n", 0640);
    // The directory changes hands too, so that its user can later make a temporary file there.
    ASSERT_EQ(::chown(dir_.c_str(), nobody, nogroup), 0);
    ASSERT_EQ(::chown(path_.c_str(), nobody, nogroup), 0);
    acl_t acl = ::acl_from_text("u::rw-,u:daemon:r--,g::r--,m::r--,o::---");
    ASSERT_NE(acl, nullptr);
    ASSERT_EQ(::acl_set_file(path_.c_str(), ACL_TYPE_ACCESS, acl), 0);
    ::acl_free(acl);
    if (::setxattr(path_.c_str(), note, "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user extended attributes on this file system";
    // Taken once the owner, access list and attribute are set, as setting an access list also
    // changes the mode: its group bits then show the mask.
    const Attributes before = attributesOf(path_);
    // Makes sure the named entry really took hold; otherwise two files without it would compare
    // equal.
    ASSERT_NE(before.acl.find("user:daemon:r--"), std::string::npos) << before;

    writeAlarmFile(path_, {"10", "20"});
    EXPECT_EQ(fileBytes(path_), "10\r\n20\r\n");
    // A file newly made by root would belong to root, so equality shows that the owner and the
    // rest were handed over.
    EXPECT_EQ(attributesOf(path_), before);
    EXPECT_TRUE(leftovers().empty());

    // A file left in root's name with mode 0640 could not be written by its user here.
    const std::string error =
        asUnprivileged(dir_, [&] { return errorOf([&] { writeAlarmFile(path_, {"30"}); }); });
    EXPECT_EQ(error, "");
    EXPECT_EQ(fileBytes(path_), "30\r\n");
    EXPECT_EQ(attributesOf(path_), before);
}

TEST_F(AlarmFileTest, AFileThatCannotBeReplacedFaithfullyIsWrittenOver)
{
    // Its other name sees the new list too.
    putFile(path_, "50\r\n");
    // Renaming a new file into place would leave this second name on the old list, so the save has
    // to write into the same file.
    fs::create_hard_link(path_, dir_ + "/other.dat");
    writeAlarmFile(path_, {"10", "20"});
    EXPECT_EQ(fileBytes(dir_ + "/other.dat"), "10\r\n20\r\n");
    EXPECT_TRUE(fs::equivalent(path_, dir_ + "/other.dat"));
    // Writing nothing over old bytes must also shorten the file to nothing.
    writeAlarmFile(path_, {});
    EXPECT_EQ(fileBytes(dir_ + "/other.dat"), "");
    EXPECT_TRUE(leftovers().empty());
    // Back to a single name, so that the next part depends on the owner alone.
    fs::remove(dir_ + "/other.dat");

    // A user may write root's shared file, but could not hand a new one to root.
    putFile(path_, "50\r\n", 0666);
    ::chmod(dir_.c_str(), 0777);
    // The directory is open to everyone, so a temporary file can be made beside the old one; what
    // an ordinary user cannot do is give it to root. The owner in this snapshot shows whether the
    // file was replaced.
    const Attributes before = attributesOf(path_);
    const std::string error =
        asUnprivileged(dir_, [&] { return errorOf([&] { writeAlarmFile(path_, {"10"}); }); });
    if (error == cannotDrop)
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(error, "");
    EXPECT_EQ(fileBytes(path_), "10\r\n");
    EXPECT_EQ(attributesOf(path_), before);
    EXPECT_TRUE(leftovers().empty());
}

/// A save of a long list in another process, stopped (SIGSTOP) while its
/// temporary file is there: between making it and renaming it into place.
bool heldLocked(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // An attempt that does not wait: failing means that someone else holds a lock. If it succeeds,
    // the close below gives the lock back.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

std::string contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class CaughtSave {
public:
    // Forks a save, watches the directory until a temporary file appears and stops the child
    // there. A save that is missed, or stopped too early, is followed by another try, up to 100.
    // If none is caught, temporary_ stays empty, which the tests check before going on.
    CaughtSave(const std::string& path, const std::function<std::vector<std::string>()>& leftovers)
    {
        // 500000 entries of 8 bytes are 4000000 bytes, which gives the watcher time to see the
        // temporary file.
        const std::vector<std::string> list(500000, "123456");
        // A save that ran through before it was caught is undone for the next try.
        const std::string before = contents(path);
        for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
            if (attempt > 0)
                std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
            pid_ = ::fork();
            if (pid_ == 0)
                ::_exit(errorOf([&] { writeAlarmFile(path, list); }).empty() ? 0 : 1);
            // 0 means still running. Any other result ends the watching, because the save has
            // finished and been reaped.
            while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
                const auto names = leftovers();
                if (names.empty())
                    continue;
                ::kill(pid_, SIGSTOP);
                ::waitpid(pid_, nullptr, WUNTRACED);
                // Stopped between creating its file and locking it, the save has
                // not yet made it its own: this one goes, with what it made, and
                // another is tried, so that the file stays as it was.
                const std::string directory = path.substr(0, path.rfind('/') + 1);
                // The directory is listed again because the save may have renamed its file between
                // the first look and the stop.
                if (!leftovers().empty() && heldLocked(directory + names.front())) {
                    temporary_ = names.front();
                } else {
                    // The child must be gone before its files are removed, or it could still make
                    // or rename one.
                    kill();
                    for (const auto& name : leftovers())
                        ::unlink((directory + name).c_str());
                }
                // Leaves the watching loop; whether another save is tried depends on temporary_.
                break;
            }
        }
    }
    ~CaughtSave()
    {
        // A name here means that a stopped child is still waiting. finish and kill clear it, so
        // the same child is not signalled and waited for again.
        if (!temporary_.empty())
            kill();
    }
    CaughtSave(const CaughtSave&) = delete;
    CaughtSave& operator=(const CaughtSave&) = delete;

    /// The name of its temporary file; empty when no save could be caught.
    const std::string& temporary() const { return temporary_; }

    /// Lets it go on; true when the save then succeeded.
    bool finish()
    {
        ::kill(pid_, SIGCONT);
        temporary_.clear();
        int status = 0;
        // The child exits with 0 only when the save threw no KelvoError.
        return ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // SIGKILL ends a stopped process as well. Its lock goes with it while its temporary file
    // stays, which is just what makes that file a leftover.
    void kill()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        temporary_.clear();
    }

private:
    pid_t pid_ = -1;
    std::string temporary_;
};

TEST_F(AlarmFileTest, TheCleanUpAtStartLeavesASaveInProgressAlone)
{
    putFile(path_, "50\r\n");
    CaughtSave save(path_, [this] { return leftovers(); });
    ASSERT_FALSE(save.temporary().empty()) << "no save caught in the act";
    // The stopped save still holds the lock on its file; its name alone would look like a
    // leftover.
    removeLeftoverTemporaries(path_);
    EXPECT_EQ(leftovers(), std::vector<std::string>{save.temporary()});
    EXPECT_TRUE(save.finish());
    // The whole list arrived: 500000 entries of 8 bytes.
    EXPECT_EQ(fileBytes(path_).size(), 4000000u);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AlarmFileTest, TheCleanUpAtStartRemovesWhatAKilledSaveLeftAndNothingElse)
{
    putFile(path_, "50\r\n");
    CaughtSave save(path_, [this] { return leftovers(); });
    ASSERT_FALSE(save.temporary().empty()) << "no save caught in the act";
    // A copy, because temporary() returns a reference to the string that kill() clears.
    const std::string killed = save.temporary();
    save.kill();
    ASSERT_EQ(leftovers(), std::vector<std::string>{killed}) << "the killed save left nothing";
    // Compared inside EXPECT_TRUE so that a failure prints a size instead of up to 4 MB of text.
    EXPECT_TRUE(fileBytes(path_) == "50\r\n") << fileBytes(path_).size() << " bytes";

    // Names like it, and things of that name that are no file a save made.
    const std::string keep[] = {".Alarm.dat.12345",  ".Alarm.dat.1234567", ".Alarm.dat.ab-def",
                                "Alarm.dat.ABCDEF",  ".Other.dat.ABCDEF",  ".Alarm.dat.DIRECT",
                                ".Alarm.dat.LINKED", ".Alarm.dat.FIFOFI",  ".Alarm.dat.LOCKED"};
    for (const auto& name : keep)
        putFile(dir_ + "/" + name, "x");
    fs::remove(dir_ + "/.Alarm.dat.DIRECT");
    fs::create_directory(dir_ + "/.Alarm.dat.DIRECT");
    fs::remove(dir_ + "/.Alarm.dat.LINKED");
    fs::create_symlink(dir_ + "/.Other.dat.ABCDEF", dir_ + "/.Alarm.dat.LINKED");
    fs::remove(dir_ + "/.Alarm.dat.FIFOFI");
    ASSERT_EQ(::mkfifo((dir_ + "/.Alarm.dat.FIFOFI").c_str(), 0600), 0);
    // Right in name and type, so the lock held by the other process is all that keeps this one.
    const LockHolder saving(dir_ + "/.Alarm.dat.LOCKED");
    ASSERT_TRUE(saving.locked());
    putFile(dir_ + "/.Alarm.dat.PLANTD", "x"); // a leftover whatever made it

    removeLeftoverTemporaries(path_);
    // symlink_status looks at the link itself, so a removed link is noticed even though its target
    // is still there.
    for (const auto& name : keep)
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir_ + "/" + name))) << name;
    EXPECT_FALSE(fs::exists(dir_ + "/" + killed));
    EXPECT_FALSE(fs::exists(dir_ + "/.Alarm.dat.PLANTD"));
    EXPECT_TRUE(fileBytes(path_) == "50\r\n") << fileBytes(path_).size() << " bytes";
}

} // namespace
} // namespace kelvo
