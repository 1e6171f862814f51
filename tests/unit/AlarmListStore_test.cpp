/*
 * Each test points loadOrDefault or saveAlarmList at a file in its own scratch directory, then
 * compares both the ThresholdList in memory and the exact bytes on disk. Loading hands the texts
 * to a callback that replaces the list, so the two sides can be checked apart, also after a
 * KelvoError.
 */
#include "alarmlist/AlarmListStore.h"
#include "core/KelvoError.h"
#include "support/ScratchDirectory.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

// Nine entries, so the starting list differs from what a test loads and from the defaults; a list
// still equal to this one was not replaced.
const Entries builtIn = {"10", "20", "30", "40", "50", "60", "70", "80", "90"};

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class AlarmListStoreTest : public testing::Test {
protected:
    // This member hides the free function of the same name, so the call inside has to be qualified
    // with kelvo::, or it would find the member itself.
    void loadOrDefault(const std::string& path)
    {
        kelvo::loadOrDefault(path, [this](const Entries& texts) { list_ = ThresholdList(texts); });
    }

    // Members are initialised in the order of declaration: dir_ reads scratch_ and path_ reads
    // dir_, so these three must keep their order.
    const ScratchDirectory scratch_{"kelvo-store"};
    const std::string dir_ = scratch_.path().string();
    const std::string path_ = dir_ + "/Alarm.dat";
    ThresholdList list_{builtIn};
};

TEST_F(AlarmListStoreTest, MissingFileGetsTheDefaultsWritten)
{
    loadOrDefault(path_);
    EXPECT_EQ(list_.texts(), defaultAlarmList());
    EXPECT_EQ(fileBytes(path_), "10\r\n20\r\n30\r\n40\r\n50\r\n");
    // Five entries of two digits, each with CR and LF: 5 * 4 = 20 bytes.
    EXPECT_EQ(fs::file_size(path_), 20u);
}

TEST_F(AlarmListStoreTest, FileDeletedWhileRunningBringsBackTheDefaults)
{
    putFile(path_, "35\r\n");
    loadOrDefault(path_);
    ASSERT_EQ(list_.texts(), Entries{"35"});
    fs::remove(path_);
    loadOrDefault(path_);
    EXPECT_EQ(list_.texts(), defaultAlarmList());
    EXPECT_EQ(fileBytes(path_), "10\r\n20\r\n30\r\n40\r\n50\r\n");
}

// An empty file is a valid empty list and does not bring the defaults. Entries come out sorted,
// and a blank line becomes an empty text that sorts before "30".
TEST_F(AlarmListStoreTest, ExistingFileReplacesTheListAndStaysAsItIs)
{
    const std::pair<std::string, Entries> cases[] = {
        {"50\n10\n", {"10", "50"}},
        {"", {}},
        {"30\r\n\r\n", {"", "30"}},
    };
    for (const auto& [bytes, entries] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        putFile(path_, bytes);
        loadOrDefault(path_);
        EXPECT_EQ(list_.texts(), entries);
        EXPECT_EQ(fileBytes(path_), bytes);
    }
}

TEST_F(AlarmListStoreTest, SaveWritesTheListInItsOrder)
{
    putFile(path_, "50\n10\n");
    loadOrDefault(path_);
    saveAlarmList(path_, list_);
    EXPECT_EQ(fileBytes(path_), "10\r\n50\r\n");
}

TEST_F(AlarmListStoreTest, DirectoryInTheWayCountsAsMissingAndCannotBeWritten)
{
    fs::create_directory(path_);
    try {
        loadOrDefault(path_);
        FAIL() << "no error";
    } catch (const KelvoError& error) {
        EXPECT_EQ(std::string(error.what()), "Datei " + path_ + " kann nicht erstellt werden");
    }
    // The defaults reach the list although the write failed and the call threw.
    EXPECT_EQ(list_.texts(), defaultAlarmList());
    EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(AlarmListStoreTest, FileThatCannotBeOpenedLeavesTheList)
{
    putFile(path_, "50\r\n");
    // A second open file holding the lock and never letting go refuses the read
    // as another process would.
    const int holder = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    try {
        loadOrDefault(path_);
        ADD_FAILURE() << "no error";
    } catch (const KelvoError& error) {
        EXPECT_EQ(std::string(error.what()), "Datei " + path_ + " kann nicht geöffnet werden");
    }
    ::close(holder);
    // The failed open ended the call before the list was replaced, unlike a missing file, which
    // would have brought the defaults.
    EXPECT_EQ(list_.texts(), builtIn);
    EXPECT_EQ(fileBytes(path_), "50\r\n");
}

TEST_F(AlarmListStoreTest, RelativePathIsNeitherReadNorWritten)
{
    // The working directory holds a file of that name; it must stay untouched.
    putFile(path_, "35\r\n");
    // The working directory belongs to the whole process, so it is put back before the final
    // checks.
    const fs::path started = fs::current_path();
    fs::current_path(dir_);
    for (const auto& operation : {"load", "save"}) {
        try {
            // operation is a const char*; without the std::string the comparison would be between
            // addresses.
            if (operation == std::string("load"))
                loadOrDefault("Alarm.dat");
            else
                saveAlarmList("Alarm.dat", list_);
            ADD_FAILURE() << operation << ": no error";
        } catch (const KelvoError& error) {
            EXPECT_EQ(std::string(error.what()), "Datei Alarm.dat kann nicht erstellt werden")
                << operation;
        }
    }
    fs::current_path(started);
    EXPECT_EQ(list_.texts(), defaultAlarmList());
    EXPECT_EQ(fileBytes(path_), "35\r\n");
    // One directory entry means that neither call left a further file beside Alarm.dat.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

} // namespace
} // namespace kelvo
