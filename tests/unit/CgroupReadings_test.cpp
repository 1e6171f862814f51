/*
 * Two layers are checked here: parsers that turn cgroup and mount texts into places, levels and
 * numbers, and the TaskPool and MemoryPool figures built on them. The parser tests use literal
 * strings. The pool tests write a small /proc and /sys/fs/cgroup below a temporary root, build a
 * pool on those paths and rewrite files between calls of percent(). The expected figure is the
 * smallest free share among the machine and the limited levels from the process's group upwards,
 * cut to a whole percent.
 */
#include "core/CgroupParsers.h"
#include "core/Log.h"
#include "system/readings/MemoryPool.h"
#include "system/readings/TaskPool.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// Debian 12's desktop: cgroup v2 alone, mounted by systemd.
const char* const unifiedMounts =
    "22 27 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
    "26 22 0:23 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";
// A line reads id:controllers:path; the v2 hierarchy has id 0 and no controllers.
const char* const sessionGroup =
    "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-kelvo.scope\n";

// cgroup v1 beside an empty v2 (hybrid), as on a build machine with a sandbox of
// its own around each process's memory.
const char* const hybridMounts =
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "39 31 0:36 / /sys/fs/cgroup/pids rw,relatime - cgroup cgroup rw,pids\n"
    "40 31 0:37 / /sys/fs/cgroup/systemd rw,relatime - cgroup cgroup rw,name=systemd\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// Each v1 hierarchy has its own path for the process, so the group depends on the controller asked
// for: /process_api/bef10c for memory, the top for pids.
const char* const hybridGroups = "9:name=systemd:/\n"
                                 "8:pids:/\n"
                                 "4:memory:/process_api/bef10c\n"
                                 "2:cpu,cpuacct:/\n"
                                 "0::/\n";

// A version of nullopt means that no place is expected, and mountPoint and group are then not
// compared. An empty group stands for the top of the mount.
struct PlaceCase {
    const char* name;
    const char* cgroups;
    const char* mountinfo;
    const char* controller;
    std::optional<CgroupVersion> version;
    const char* mountPoint;
    const char* group;
};

class CgroupPlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(CgroupPlaces, FromCgroupAndMountTable)
{
    const PlaceCase& c = GetParam();
    const auto place = cgroupPlace(c.cgroups, c.mountinfo, c.controller);
    // Both sides must agree on having a value before the early return; after it, place and
    // c.version can both be dereferenced.
    ASSERT_EQ(place.has_value(), c.version.has_value());
    if (!place)
        return;
    EXPECT_EQ(place->version, *c.version);
    EXPECT_EQ(place->mountPoint, c.mountPoint);
    EXPECT_EQ(place->group, c.group);
}

// A mount's root is taken off the group's path: with root /docker/abc, /docker/abc/inner becomes
// /inner. The match ends at a path component, so /docker/abcd is not below that root. Octal
// escapes are undone: \040 is a space and \134 a backslash. In GarbledLinesPassedOver the mount at
// /c lacks the lone "-" before the file system type, so /d is taken. A controller that v1 claims
// does not fall back to v2 when its v1 mount is absent.
INSTANTIATE_TEST_SUITE_P(
    Texts, CgroupPlaces,
    testing::Values(
        PlaceCase{"UnifiedDesktop", sessionGroup, unifiedMounts, "pids", CgroupVersion::V2,
                  "/sys/fs/cgroup",
                  "/user.slice/user-1000.slice/user@1000.service/app.slice/app-kelvo.scope"},
        PlaceCase{"HybridTakesV1ForItsControllers", hybridGroups, hybridMounts, "memory",
                  CgroupVersion::V1, "/sys/fs/cgroup/memory", "/process_api/bef10c"},
        PlaceCase{"HybridAtTheTop", hybridGroups, hybridMounts, "pids", CgroupVersion::V1,
                  "/sys/fs/cgroup/pids", ""},
        PlaceCase{"SharedHierarchy", hybridGroups, hybridMounts, "cpuacct", CgroupVersion::V1,
                  "/sys/fs/cgroup/cpu,cpuacct", ""},
        PlaceCase{"HybridTakesV2ForTheRest", hybridGroups, hybridMounts, "hugetlb",
                  CgroupVersion::V2, "/sys/fs/cgroup/unified", ""},
        PlaceCase{"NamedHierarchyIsNoController", "1:name=pids:/x\n0::/y\n", unifiedMounts, "pids",
                  CgroupVersion::V2, "/sys/fs/cgroup", "/y"},
        // v1 holds the controller, but the container shows only the v2 tree.
        PlaceCase{"V1HierarchyHidden", "4:memory:/a\n0::/a\n", unifiedMounts, "memory",
                  std::nullopt, "", ""},
        // A container's view without a namespace of its own: its mount is the
        // host's group of the container.
        PlaceCase{"MountedBelowTheTop", "0::/docker/abc/inner\n",
                  "50 40 0:30 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n", "pids",
                  CgroupVersion::V2, "/sys/fs/cgroup", "/inner"},
        PlaceCase{"MountedBelowTheTopExactly", "0::/docker/abc\n",
                  "50 40 0:30 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n", "pids",
                  CgroupVersion::V2, "/sys/fs/cgroup", ""},
        PlaceCase{"MountedElsewhereInTheTree", "0::/docker/abcd\n",
                  "50 40 0:30 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n", "pids",
                  std::nullopt, "", ""},
        PlaceCase{"SecondMountReachesTheGroup", "0::/b/c\n",
                  "50 40 0:30 /a /mnt/a rw - cgroup2 cgroup2 rw\n"
                  "51 40 0:30 / /mnt/all rw - cgroup2 cgroup2 rw\n",
                  "pids", CgroupVersion::V2, "/mnt/all", "/b/c"},
        PlaceCase{"EscapedMountPoint", "0::/\n",
                  "50 40 0:30 / /run/my\\040cgroup\\134x rw master:2 - cgroup2 none rw\n", "memory",
                  CgroupVersion::V2, "/run/my cgroup\\x", ""},
        PlaceCase{"NotMounted", sessionGroup, "21 27 0:20 / /proc rw,relatime - proc proc rw\n",
                  "pids", std::nullopt, "", ""},
        PlaceCase{"GarbledLinesPassedOver", "garbage\n3\n0::/g\n",
                  "x\n1 2 3\n50 40 0:30 / /c rw cgroup2 c rw\n51 40 0:30 / /d rw - cgroup2 c rw\n",
                  "pids", CgroupVersion::V2, "/d", "/g"},
        PlaceCase{"NoCgroupText", "", unifiedMounts, "pids", std::nullopt, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The list starts at the group itself and ends with the empty string for the top, even when the
// group is the top. A trailing slash makes no extra level.
TEST(CgroupParsers, LevelsRunFromTheGroupToTheTop)
{
    using Levels = std::vector<std::string>;
    EXPECT_EQ(cgroupLevels("/a/b"), (Levels{"/a/b", "/a", ""}));
    EXPECT_EQ(cgroupLevels("/a/"), (Levels{"/a", ""}));
    EXPECT_EQ(cgroupLevels(""), (Levels{""}));
    EXPECT_EQ(cgroupLevels("/"), (Levels{""}));
}

// nullopt means no limit, while 0 is a real limit. The two large values are 2^63 - 4096 and 2^63 -
// 65536, the highest multiples of those page sizes that a signed 64-bit number holds; 2^62 - 1
// still counts as a limit. Text after the number, as in "12 kB", makes the whole value void.
TEST(CgroupParsers, LimitIsAWholeNumberBelowUnlimited)
{
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"200\n", 200},
        {"10813\n", 10813},
        {"max\n", std::nullopt},
        // v1's "unlimited": the largest count of pages times 4 KiB, and times 64 KiB.
        {"9223372036854771712\n", std::nullopt},
        {"9223372036854710272\n", std::nullopt},
        {"4611686018427387903\n", 4611686018427387903u},
        {"0\n", 0},
        {"-1\n", std::nullopt},
        {"12 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, limit] : cases)
        EXPECT_EQ(cgroupLimit(text), limit) << text;
}

// The key has to match from the start of the line, or inactive_file would be found inside
// total_inactive_file. A last line without its newline is refused, even though it shows a number,
// since the number might be cut short.
TEST(CgroupParsers, StatValueTakesWholeLinesOfThatKeyOnly)
{
    const char* const v1 = "cache 1032192\ninactive_file 4096\ntotal_inactive_file 327680\n";
    EXPECT_EQ(statValue(v1, "total_inactive_file"), 327680u);
    EXPECT_EQ(statValue(v1, "inactive_file"), 4096u);
    EXPECT_EQ(statValue("anon 1\nfile 2\n", "inactive_file"), std::nullopt);
    EXPECT_EQ(statValue("anon 1\ninactive_file 32768", "inactive_file"), std::nullopt);
    EXPECT_EQ(statValue("inactive_file lots\n", "inactive_file"), std::nullopt);
}

// Usage less inactive cache is what counts as taken: 600 - 200 = 400 of 1000 leaves 60 %. Cache
// larger than the usage gives 100 and does not wrap below zero, usage beyond the limit gives 0,
// and a limit of 0 gives 0 without a division.
TEST(CgroupParsers, MemoryShareCountsInactiveCacheAsFree)
{
    EXPECT_EQ(cgroupMemoryPercent(600, 200, 1000), 60);
    EXPECT_EQ(cgroupMemoryPercent(600, 0, 1000), 40);
    EXPECT_EQ(cgroupMemoryPercent(600, 900, 1000), 100);
    // Above memory.high a group may use more than its limit until it is reclaimed.
    EXPECT_EQ(cgroupMemoryPercent(1200, 100, 1000), 0);
    EXPECT_EQ(cgroupMemoryPercent(0, 0, 0), 0);
}

/// A /proc and a /sys/fs/cgroup of a test's own.
class CgroupTree : public testing::Test {
protected:
    void SetUp() override
    {
        // The fourth field is running/existing tasks: 300 of at most 32768 leaves 99.08 %, cut to
        // 99.
        write("proc/loadavg", "0.10 0.18 0.10 1/300 7421\n");
        write("proc/sys/kernel/threads-max", "192705\n");
        write("proc/sys/kernel/pid_max", "32768\n"); // 99 % free
        // MemFree is kept tiny so that 75 % can only come from MemAvailable: 12582912 / 16777216.
        write("proc/meminfo", "MemTotal: 16777216 kB\nMemFree: 1 kB\nMemAvailable: 12582912 "
                              "kB\n"); // 75 % free
    }

    // The root is the same for all tests of one process, so a limit left behind would change the
    // figures of the next test.
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& path, const std::string& text) const
    {
        // In place, as the kernel changes them: a reader keeps its descriptor.
        const fs::path file = root / path;
        // A directory here comes from unreadable(). It has to go first, as a stream cannot open it
        // for writing.
        if (fs::is_directory(file))
            fs::remove(file);
        fs::create_directories(file.parent_path());
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the next percent().
        std::ofstream(file) << text;
    }

    /// The file made unreadable to readers that open it from now on (a
    /// directory in its place; root could read a file of any mode).
    void unreadable(const std::string& path) const
    {
        fs::remove(root / path);
        fs::create_directories(root / path);
    }

    // A recheck of zero lets the next percent() see changed limits and groups; a long one holds
    // them as they were first read.
    CgroupOptions options(std::chrono::steady_clock::duration recheck = {}) const
    {
        return {(root / "proc").string(), (root / "sys/fs/cgroup").string(), recheck};
    }

    TaskPool tasks(std::chrono::steady_clock::duration recheck = {}) const
    {
        const std::string proc = (root / "proc").string();
        return TaskPool(proc + "/loadavg", proc + "/sys/kernel/threads-max",
                        proc + "/sys/kernel/pid_max", options(recheck));
    }

    MemoryPool memory(std::chrono::steady_clock::duration recheck = {}) const
    {
        return MemoryPool((root / "proc/meminfo").string(), options(recheck));
    }

    // The process id keeps test processes running side by side out of each other's trees.
    const fs::path root =
        fs::path(testing::TempDir()) / ("kelvo-cgroups-" + std::to_string(getpid()));
};

// The process sits five levels deep and no level has a limit, so a test sets limits only where it
// wants them and the rest stay out of the result.
class SystemdTree : public CgroupTree {
protected:
    void SetUp() override
    {
        // This override replaces the base version, so the machine's files have to be written by an
        // explicit call.
        CgroupTree::SetUp();
        write("proc/self/cgroup", sessionGroup);
        write("proc/self/mountinfo", unifiedMounts);
        for (const char* level : {"/user.slice", "/user.slice/user-1000.slice",
                                  "/user.slice/user-1000.slice/user@1000.service",
                                  "/user.slice/user-1000.slice/user@1000.service/app.slice",
                                  "/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                  "app-kelvo.scope"}) {
            write(group(level, "pids.max"), "max\n");
            write(group(level, "pids.current"), "12\n");
            write(group(level, "memory.max"), "max\n");
            write(group(level, "memory.high"), "max\n");
            write(group(level, "memory.current"), "1048576\n");
            write(group(level, "memory.stat"), "anon 1048576\nfile 0\ninactive_file 0\n");
        }
        // The root group has none of these files.
        write("sys/fs/cgroup/cgroup.controllers", "cpuset cpu io memory hugetlb pids rdma misc\n");
    }

    // A level starts with a slash, but the result must not: write() joins it to root, and joining
    // an absolute path would drop root.
    static std::string group(const std::string& level, const char* file)
    {
        return "sys/fs/cgroup" + level + "/" + file;
    }

    // slice is an ancestor of scope, the process's own group, so a limit on either one applies to
    // the process.
    const std::string slice = "/user.slice/user-1000.slice";
    const std::string scope =
        "/user.slice/user-1000.slice/user@1000.service/app.slice/app-kelvo.scope";
};

TEST_F(SystemdTree, WithoutLimitsTheFiguresAreTheMachines)
{
    EXPECT_EQ(tasks().percent(), 99);
    EXPECT_EQ(memory().percent(), 75);
}

TEST_F(SystemdTree, UserFigureFollowsTheTightestTaskLimit)
{
    // systemd's TasksMax=33 % on the user's slice: a third of 32768.
    write(group(slice, "pids.max"), "10813\n");
    // One pool serves all the cases, which shows that usage is read afresh on each call. Free
    // shares are cut, not rounded: 5813 / 10813 is 53.8 % and gives 53.
    auto pool = tasks();
    const std::pair<const char*, int> cases[] = {
        {"100\n", 99},  // the kernel's table, 99 %, is the smaller
        {"5000\n", 53}, // 5813 of 10813 free
        {"10000\n", 7}, // 813 free
        {"10813\n", 0}, // fork fails in the slice
        {"11000\n", 0}, // moved in beyond the limit
        {"lots\n", 99}, // unreadable: the level does not count
    };
    for (const auto& [current, percent] : cases) {
        write(group(slice, "pids.current"), current);
        EXPECT_EQ(pool.percent(), percent) << current;
    }
    // A tighter limit further in wins.
    write(group(slice, "pids.current"), "5000\n");
    // (40 - 30) / 40 leaves 25 %, less than the 53 % of the slice above it.
    write(group(scope, "pids.max"), "40\n");
    write(group(scope, "pids.current"), "30\n");
    EXPECT_EQ(pool.percent(), 25);
    // A level whose files cannot be read is passed over.
    unreadable(group(scope, "pids.current"));
    // A new pool is needed here: the old one may still hold a descriptor to the removed file and
    // go on reading it. With the scope passed over, the slice's 53 % counts again.
    EXPECT_EQ(tasks().percent(), 53);
    unreadable(group(slice, "pids.max"));
    EXPECT_EQ(tasks().percent(), 99);
}

TEST_F(SystemdTree, SystemFigureFollowsTheTightestMemoryLimit)
{
    // The 64-bit type matters: 2048 * mib is already 2^31, too large for a 32-bit int.
    constexpr std::uint64_t mib = 1 << 20;
    write(group(slice, "memory.max"), std::to_string(2048 * mib) + "\n");
    write(group(slice, "memory.current"), std::to_string(1536 * mib) + "\n");
    // The neighbours inactive_anon and active_file carry other numbers, so a loose match of the
    // key would change the result.
    write(group(slice, "memory.stat"), "anon 1\nfile 2\ninactive_anon 3\nactive_anon 4\n"
                                       "inactive_file " +
                                           std::to_string(256 * mib) + "\nactive_file 5\n");
    auto pool = memory();
    // 1280 MiB in use that cannot be given back at once, of 2048 MiB.
    EXPECT_EQ(pool.percent(), 37);
    // memory.high is where reclaim starts, and the lower of the two counts.
    write(group(slice, "memory.high"), std::to_string(1536 * mib) + "\n");
    // Measured against 1536 MiB, 1280 MiB in use leaves 256, which is 16.7 %, cut to 16.
    EXPECT_EQ(pool.percent(), 16);
    // A memory.high above memory.max has no effect: 768 of 2048 MiB are free again, 37.5 %.
    write(group(slice, "memory.high"), std::to_string(4096 * mib) + "\n");
    EXPECT_EQ(pool.percent(), 37);
    // Without the stat no page cache counts as free.
    unreadable(group(slice, "memory.stat"));
    // All 1536 MiB now count as in use, leaving 512 of 2048.
    EXPECT_EQ(memory().percent(), 25);
    // A level whose usage cannot be read does not count.
    unreadable(group(slice, "memory.current"));
    EXPECT_EQ(memory().percent(), 75);
}

// The limits read at the start hold for the hour, while each call picks up the current usage:
// (1000 - 900) / 1000 gives 10 %.
TEST_F(SystemdTree, UsageIsReadEachTimeLimitsOnlyAtTheRecheck)
{
    write(group(slice, "pids.max"), "1000\n");
    write(group(slice, "pids.current"), "500\n");
    auto pool = tasks(std::chrono::hours(1));
    EXPECT_EQ(pool.percent(), 50);
    write(group(slice, "pids.current"), "900\n");
    EXPECT_EQ(pool.percent(), 10);
    // Reading the limits again would show here: the slice would drop out, and the scope's 12 tasks
    // against a limit of 10 would give 0 instead of 10.
    write(group(slice, "pids.max"), "max\n");
    write(group(scope, "pids.max"), "10\n");
    EXPECT_EQ(pool.percent(), 10);
}

// /other.slice does not count while the process is outside it, though it is the tighter one. Once
// /proc/self/cgroup names it, 25 of its 100 tasks are free.
TEST_F(SystemdTree, AMoveToAnotherGroupIsFoundAtTheRecheck)
{
    write(group("/other.slice", "pids.max"), "100\n");
    write(group("/other.slice", "pids.current"), "75\n");
    auto pool = tasks();
    EXPECT_EQ(pool.percent(), 99);
    write("proc/self/cgroup", "0::/other.slice\n");
    EXPECT_EQ(pool.percent(), 25);
}

// Debug text is wanted for every area and kept in order; warnings are dropped, so the later
// comparison sees debug lines only.
struct RecordingSink : LogSink {
    std::vector<std::string> debugs;
    bool debugWanted(LogArea) const override { return true; }
    void warning(LogArea, const std::string&) override {}
    void debug(LogArea, const std::string& text) override { debugs.push_back(text); }
};

TEST_F(SystemdTree, TheLogNamesTheLimitingLevelOnceWhenItChanges)
{
    RecordingSink log;
    // The sink is a local object registered globally, so it must be taken out again before the
    // test returns.
    setLogSink(&log);
    write(group(slice, "pids.max"), "1000\n");
    write(group(slice, "pids.current"), "100\n");
    auto pool = tasks();
    // 90 %, 50 %, then 99 % like the kernel's table, which wins a tie, and 30 %.
    for (const char* current : {"100\n", "500\n", "10\n", "5\n", "700\n"}) {
        write(group(slice, "pids.current"), current);
        pool.percent();
    }
    setLogSink(nullptr);
    // Five readings give three lines about what limits the figure: the slice at 90 and 50 %, the
    // kernel's table for both readings of 99 %, then the slice again at 30 %. A changed percentage
    // alone adds no line.
    EXPECT_EQ(log.debugs,
              (std::vector<std::string>{
                  "Benutzerwert: Cgroup-Hierarchie mit pids: " + (root / "sys/fs/cgroup").string() +
                      " (v2), eigene Gruppe " + scope,
                  "Benutzerwert: Grenzen in den Cgroups: " + slice + " 1000",
                  "Benutzerwert: begrenzt durch die Gruppe " + slice + " (Grenze 1000)",
                  "Benutzerwert: begrenzt durch die Tasktabelle des Kernels",
                  "Benutzerwert: begrenzt durch die Gruppe " + slice + " (Grenze 1000)",
              }));
}

// With v1 the limit and usage files have other names, and tasks and memory lie in separate
// hierarchies. The same two pools are used to the end, so they have to notice new limits and a new
// group by themselves.
TEST_F(CgroupTree, HybridV1TakesItsControllersHierarchies)
{
    write("proc/self/cgroup", hybridGroups);
    write("proc/self/mountinfo", hybridMounts);
    const std::string unlimited = "9223372036854771712\n";
    // The empty level is the top of the memory hierarchy, which has limit files of its own in v1.
    for (const char* level : {"", "/process_api", "/process_api/bef10c"}) {
        write(std::string("sys/fs/cgroup/memory") + level + "/memory.limit_in_bytes", unlimited);
        write(std::string("sys/fs/cgroup/memory") + level + "/memory.usage_in_bytes", "3260416\n");
        write(std::string("sys/fs/cgroup/memory") + level + "/memory.stat",
              "cache 0\ninactive_file 0\ntotal_inactive_file 0\n");
    }
    // The top of a v1 pids hierarchy has no pids.max.
    write("sys/fs/cgroup/pids/cgroup.procs", "1\n");
    auto taskPool = tasks();
    auto memoryPool = memory();
    EXPECT_EQ(taskPool.percent(), 99);
    EXPECT_EQ(memoryPool.percent(), 75);

    const std::string group = "sys/fs/cgroup/memory/process_api/bef10c/";
    write(group + "memory.limit_in_bytes", "1073741824\n");
    write(group + "memory.usage_in_bytes", "943718400\n");
    // Only the subtree's total counts: usage is the subtree's too.
    write(group + "memory.stat", "cache 104857600\ninactive_file 0\nhierarchical_memory_limit "
                                 "1073741824\ntotal_inactive_file 104857600\n");
    // In MiB, 900 used less 100 inactive is 800 of 1024, which leaves 21.9 %. Taking
    // inactive_file, which is 0 here, would give 12.
    EXPECT_EQ(memoryPool.percent(), 21);

    // Only the pids line moves to another group; there 150 of 200 tasks leave 25 %.
    write("proc/self/cgroup", "8:pids:/kelvo-test\n4:memory:/process_api/bef10c\n0::/\n");
    write("sys/fs/cgroup/pids/kelvo-test/pids.max", "200\n");
    write("sys/fs/cgroup/pids/kelvo-test/pids.current", "150\n");
    EXPECT_EQ(taskPool.percent(), 25);
}

TEST_F(CgroupTree, WithoutAHierarchyTheFiguresAreTheMachines)
{
    // The cases run in order on one tree and build on each other: the last one rewrites only the
    // mount table, replacing the directory left by the case before, and keeps the earlier cgroup
    // text.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"no /proc/self", [] {}},
        {"no cgroup mounted",
         [this] {
             write("proc/self/cgroup", sessionGroup);
             write("proc/self/mountinfo", "21 27 0:20 / /proc rw,relatime - proc proc rw\n");
         }},
        {"mount table unreadable",
         [this] {
             write("proc/self/cgroup", sessionGroup);
             unreadable("proc/self/mountinfo");
         }},
        // Mounted, but a container shows none of its files.
        {"hierarchy empty", [this] { write("proc/self/mountinfo", unifiedMounts); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        make();
        // Pools are made anew for each case, so each one meets the missing piece at its first
        // look.
        EXPECT_EQ(tasks().percent(), 99);
        EXPECT_EQ(memory().percent(), 75);
    }
}

} // namespace
} // namespace kelvo
