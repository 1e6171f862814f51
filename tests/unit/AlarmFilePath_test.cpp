/*
 * Checks which path the threshold file gets and which directories are made for it. The rule itself
 * is tested with plain strings; the lookup in the running process is tested against /proc and a
 * changed environment. The fixture supplies a scratch directory and a known umask, and
 * ScopedVariable points XDG_CONFIG_HOME and HOME into it. Both the environment and the umask
 * belong to the whole process, so these tests must not run in parallel threads.
 */
#include "alarmlist/AlarmFilePath.h"
#include "support/ScratchDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

namespace fs = std::filesystem;

TEST(AlarmFilePathFor, FollowsThePlaceAndTheXdgRule)
{
    constexpr auto beside = AlarmFilePlace::BesideProgram;
    constexpr auto config = AlarmFilePlace::UserConfig;
    struct Case {
        AlarmFilePlace place;
        const char* program;
        const char* configHome;
        const char* home;
        const char* path;
    };
    // A configuration home counts when it is absolute: "relative/cfg" falls back to .config in the
    // home directory. Trailing slashes are dropped, so "/home/u/.cfg//" and "/home/u/.cfg" give
    // the same path. With neither directory absolute, the result starts with a literal "~".
    const Case cases[] = {
        {beside, "/home/u/.local/lib/kelvo/kelvo", "/c", "/home/u",
         "/home/u/.local/lib/kelvo/Alarm.dat"},
        {beside, "/kelvo", "", "", "/Alarm.dat"},
        // The program's directory unknown: a name, never a place.
        {beside, "", "/c", "/home/u", "Alarm.dat"},
        {beside, "kelvo", "", "", "Alarm.dat"},
        {config, "/usr/bin/kelvo", "/home/u/.cfg", "/home/u", "/home/u/.cfg/kelvo/Alarm.dat"},
        {config, "", "/home/u/.cfg//", "/home/u", "/home/u/.cfg/kelvo/Alarm.dat"},
        {config, "", "/", "/home/u", "/kelvo/Alarm.dat"},
        {config, "", "", "/home/u", "/home/u/.config/kelvo/Alarm.dat"},
        {config, "", "relative/cfg", "/home/u/", "/home/u/.config/kelvo/Alarm.dat"},
        {config, "", "", "/", "/.config/kelvo/Alarm.dat"},
        {config, "", "", "", "~/.config/kelvo/Alarm.dat"},
        {config, "", "cfg", "home", "~/.config/kelvo/Alarm.dat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(alarmFilePathFor(c.place, c.program, c.configHome, c.home), c.path)
            << c.program << " | " << c.configHome << " | " << c.home;
}

TEST(AlarmFilePath, BesideTheRunningProgram)
{
    const std::string path = alarmFilePath(AlarmFilePlace::BesideProgram);
    const fs::path program = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(path, (program.parent_path() / "Alarm.dat").string());
    EXPECT_EQ(runningProgramFile(), program.string());
}

/// Sets an environment variable for the test's duration.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer getenv gave.
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        // No old value means the variable was not set, which is not the same as set to nothing, so
        // it is removed again.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Kept as a pointer, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

mode_t permissionsOf(const fs::path& path)
{
    // Zeroed first, so a path that cannot be examined reports mode 0.
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

/// A scratch directory, and a umask that would let group and others in, so that
/// the private mode of what is made shows.
class UserConfigPath : public testing::Test {
protected:
    void SetUp() override { oldMask_ = ::umask(022); }
    void TearDown() override { ::umask(oldMask_); }

    ScratchDirectory scratch_{"kelvo-config"};
    // Refers into scratch_, which must therefore be declared before it.
    const fs::path& dir_ = scratch_.path();
    mode_t oldMask_ = 0;
};

TEST_F(UserConfigPath, MakesTheMissingDirectoriesPrivate)
{
    const ScopedVariable config("XDG_CONFIG_HOME", (dir_ / "config").string());
    EXPECT_EQ(alarmFilePath(AlarmFilePlace::UserConfig),
              (dir_ / "config/kelvo/Alarm.dat").string());
    // Under the umask 022 a directory made with the usual 0777 would come out as 0755, so 0700
    // shows that the mode was asked for.
    EXPECT_EQ(permissionsOf(dir_ / "config"), 0700u);
    EXPECT_EQ(permissionsOf(dir_ / "config/kelvo"), 0700u);
    EXPECT_FALSE(fs::exists(dir_ / "config/kelvo/Alarm.dat"));
}

TEST_F(UserConfigPath, LeavesDirectoriesThatAreThereAsTheyAre)
{
    fs::create_directories(dir_ / "home/.config/kelvo");
    fs::permissions(dir_ / "home/.config/kelvo", fs::perms(0755));
    // A relative value is passed over, so HOME decides.
    const ScopedVariable config("XDG_CONFIG_HOME", "not/absolute");
    const ScopedVariable home("HOME", (dir_ / "home").string());
    EXPECT_EQ(alarmFilePath(AlarmFilePlace::UserConfig),
              (dir_ / "home/.config/kelvo/Alarm.dat").string());
    EXPECT_EQ(permissionsOf(dir_ / "home/.config/kelvo"), 0755u);
}

TEST_F(UserConfigPath, MakesNothingAboveTheConfigurationDirectory)
{
    const ScopedVariable config("XDG_CONFIG_HOME", (dir_ / "missing/config").string());
    EXPECT_EQ(alarmFilePath(AlarmFilePlace::UserConfig),
              (dir_ / "missing/config/kelvo/Alarm.dat").string());
    // The path is still returned, but with its parent missing no directory is made.
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

} // namespace
} // namespace kelvo
