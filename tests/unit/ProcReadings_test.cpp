/*
 * Checks the free percentages of memory and tasks at three depths: the parsers on literal text,
 * the pools on fixture files, and the pools on the running kernel. Input that is missing, cut or
 * garbled has to come out as 0 rather than as an error, so the cases mix broken text with plain
 * arithmetic. One fixture class rewrites a temporary file between reads to show that a pool keeps
 * no old content.
 */
#include "core/ProcParsers.h"
#include "system/readings/MemoryPool.h"
#include "system/readings/TaskPool.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace kelvo {
namespace {

const std::string proc = std::string(KELVO_FIXTURES) + "/proc/";
// The fixtures alone, whatever limits this machine's cgroups set.
const CgroupOptions noCgroups{proc + "none", proc + "none"};

struct MemoryCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    const char* meminfo;
    int percent;
};

class MemoryPercent : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryPercent, FromMeminfoText)
{
    EXPECT_EQ(memoryPercent(GetParam().meminfo), GetParam().percent);
}

// MemAvailable decides when it is there; otherwise free, buffers and cached are added, so 100 + 20
// + 300 of 1000 gives 42. In FallbackSaturates a plain 64-bit sum would wrap round to 1 and give
// 0, where the expected answer is 100. A last line cut off after its digits, like the bare 5, is
// not counted.
INSTANTIATE_TEST_SUITE_P(
    Texts, MemoryPercent,
    testing::Values(
        MemoryCase{"AvailableRoundedDown",
                   "MemTotal: 300 kB\nMemFree: 1 kB\nMemAvailable: 299 kB\n", 99},
        MemoryCase{"AvailableWinsOverFallback",
                   "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 500 kB\nBuffers: 100 "
                   "kB\nCached: 100 kB\n",
                   50},
        MemoryCase{"FallbackSumsThree",
                   "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: "
                   "300 kB\n",
                   42},
        MemoryCase{"SwapCachedIsNotCached",
                   "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 300 "
                   "kB\nSwapCached: 900 kB\n",
                   42},
        MemoryCase{"FallbackNeedsAllThree", "MemTotal: 1000 kB\nMemFree: 100 kB\nCached: 300 kB\n",
                   0},
        MemoryCase{"MoreAvailableThanTotalIsFull", "MemTotal: 100 kB\nMemAvailable: 150 kB\n", 100},
        MemoryCase{"ZeroTotal", "MemTotal: 0 kB\nMemAvailable: 10 kB\n", 0},
        MemoryCase{"NoTotal", "MemFree: 10 kB\nMemAvailable: 10 kB\n", 0},
        MemoryCase{"GarbledTotal", "MemTotal: lots\nMemAvailable: 10 kB\n", 0},
        MemoryCase{"CutLineDoesNotCount", "MemTotal: 1000 kB\nMemAvailable: 5", 0},
        MemoryCase{"FallbackSaturates",
                   "MemTotal: 1000 kB\nMemFree: 18446744073709551615 kB\nBuffers: 1 kB\nCached: 1 "
                   "kB\n",
                   100},
        MemoryCase{"Empty", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct TaskCase {
    const char* name;
    const char* loadavg;
    const char* threadsMax;
    const char* pidMax;
    int percent;
};

class TaskPercent : public testing::TestWithParam<TaskCase> {};

TEST_P(TaskPercent, FromLoadavgAndLimits)
{
    const TaskCase& c = GetParam();
    EXPECT_EQ(taskPercent(c.loadavg, c.threadsMax, c.pidMax), c.percent);
}

// The smaller of the two limits is the size of the pool: 300 tasks leave 70 percent of 1000 and 25
// percent of 400. Both limits must be readable, so one bad text gives 0 even when the other is
// fine.
INSTANTIATE_TEST_SUITE_P(
    Texts, TaskPercent,
    testing::Values(TaskCase{"PidMaxIsTheSmallerLimit", "0.10 0.18 0.10 1/300 7421\n", "192705\n",
                             "1000\n", 70},
                    TaskCase{"ThreadsMaxIsTheSmallerLimit", "0.10 0.18 0.10 1/300 7421\n", "400\n",
                             "32768\n", 25},
                    TaskCase{"RoundedDown", "0 0 0 2/1 1\n", "3\n", "3\n", 66},
                    TaskCase{"TableFull", "0 0 0 9/1000 1\n", "1000\n", "32768\n", 0},
                    TaskCase{"MoreTasksThanLimit", "0 0 0 9/1200 1\n", "1000\n", "32768\n", 0},
                    TaskCase{"NoSlash", "0.10 0.18 0.10 300 7421\n", "1000\n", "1000\n", 0},
                    TaskCase{"NothingAfterSlash", "0.10 0.18 0.10 1/\n", "1000\n", "1000\n", 0},
                    TaskCase{"GarbledLimit", "0 0 0 1/100 1\n", "1000x\n", "1000\n", 0},
                    TaskCase{"EmptyLimit", "0 0 0 1/100 1\n", "1000\n", "", 0},
                    TaskCase{"ZeroLimit", "0 0 0 1/100 1\n", "0\n", "1000\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcParsers, WholeNumberAllowsBlanksAroundOnly)
{
    EXPECT_EQ(wholeNumber("32768\n"), 32768u);
    EXPECT_EQ(wholeNumber("  4194304 \n"), 4194304u);
    EXPECT_EQ(wholeNumber("12 34\n"), std::nullopt);
    EXPECT_EQ(wholeNumber("-1\n"), std::nullopt);
    // Too large for 64 bits, so there is no value rather than a clipped one.
    EXPECT_EQ(wholeNumber("99999999999999999999999\n"), std::nullopt);
    EXPECT_EQ(wholeNumber(" \n"), std::nullopt);
}

TEST(ProcParsers, TaskCountIsTheNumberAfterTheSlash)
{
    EXPECT_EQ(taskCount("0.69 0.27 0.13 1/121 6332\n"), 121u);
    EXPECT_EQ(taskCount("0.69 0.27 0.13 1/x 6332\n"), std::nullopt);
}

TEST(MemoryPool, ReadsFixturesFromRealMachines)
{
    // MemAvailable 24323968 of 24683548 kB.
    EXPECT_EQ(MemoryPool(proc + "meminfo", noCgroups).percent(), 98);
    // No MemAvailable yet: 411252 + 157636 + 843416 of 2055924 kB.
    EXPECT_EQ(MemoryPool(proc + "meminfo-2.6", noCgroups).percent(), 68);
    // Cut inside the Cached line, so the fallback misses a figure.
    EXPECT_EQ(MemoryPool(proc + "meminfo-truncated", noCgroups).percent(), 0);
}

// 32648 of 32768 are free, which is 99.6 percent before rounding down.
TEST(TaskPool, ReadsFixturesFromRealMachines)
{
    // 120 tasks of the 32768 process ids.
    EXPECT_EQ(
        TaskPool(proc + "loadavg", proc + "threads-max", proc + "pid_max", noCgroups).percent(),
        99);
}

TEST(ProcReaders, MissingFileGivesZero)
{
    const std::string missing = proc + "no-such-file";
    EXPECT_EQ(MemoryPool(missing).percent(), 0);
    // Each of the three files goes missing in turn; one is enough for 0.
    EXPECT_EQ(TaskPool(missing, proc + "threads-max", proc + "pid_max").percent(), 0);
    EXPECT_EQ(TaskPool(proc + "loadavg", missing, proc + "pid_max").percent(), 0);
    EXPECT_EQ(TaskPool(proc + "loadavg", proc + "threads-max", missing).percent(), 0);
}

class ProcReaderFile : public testing::Test {
protected:
    void TearDown() override { std::remove(path.c_str()); }

    // The stream is a temporary, so the file is truncated, written and closed by the end of the
    // statement, before the next read.
    void write(const std::string& text) { std::ofstream(path) << text; }

    // The process id keeps test processes running side by side from sharing the file.
    const std::string path = testing::TempDir() + "kelvo-meminfo-" + std::to_string(getpid());
};

TEST_F(ProcReaderFile, EveryReadTakesTheContentAnew)
{
    // The pool is built before the file exists, and the 0 from that first read must not stick.
    MemoryPool pool(path, noCgroups);
    EXPECT_EQ(pool.percent(), 0);
    write("MemTotal: 1000 kB\nMemAvailable: 750 kB\n");
    EXPECT_EQ(pool.percent(), 75);
    write("MemTotal: 1000 kB\nMemAvailable: 50 kB\n");
    EXPECT_EQ(pool.percent(), 5);
}

// Without arguments the pools read the live system, so this needs a kernel that offers those files
// and a machine with at least one percent of each pool free. The loop repeats the reads on the
// same objects.
TEST(ProcReaders, ReadTheRunningKernelAgainAndAgain)
{
    MemoryPool memory;
    TaskPool tasks;
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(memory.percent(), 0);
        EXPECT_GT(tasks.percent(), 0);
    }
}

} // namespace
} // namespace kelvo
