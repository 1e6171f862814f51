// One tick of the real program against the floor under it: the same six reads
// done raw (pread of the same /proc files, the same X-Resource query awaited
// the same way, no parsing, no Qt). Prints tick / floor and the allocations a tick makes.
// Needs an X display: xvfb-run -a build/bench/bench_tick
#include "app/KelvoApplication.h"
#include "app/WindowWithTray.h"
#include "system/readings/LinuxReadings.h"
#include "system/tray/TrayIcon.h"
#include "widgets/controls/ClassicLook.h"

#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <new>
#include <sched.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

// Every allocation in the process is counted: operator new (ours and Qt's C++
// objects) and malloc (Qt's string data, xcb's replies).
namespace {
std::atomic<long long> newCount{0};
std::atomic<long long> mallocCount{0};
} // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) noexcept
{
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) noexcept
{
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

void free(void* pointer) noexcept
{
    __libc_free(pointer);
}
}

void* operator new(std::size_t size)
{
    newCount.fetch_add(1, std::memory_order_relaxed);
    if (void* pointer = std::malloc(size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete(void* pointer) noexcept
{
    std::free(pointer);
}

void operator delete[](void* pointer) noexcept
{
    std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}

namespace {

/// Runs `body` in the benchmark loop and reports the allocations per run.
template <typename Body> void countedLoop(benchmark::State& state, Body body)
{
    const long long newsBefore = newCount.load();
    const long long mallocsBefore = mallocCount.load();
    for (auto _ : state)
        body();
    const auto runs = static_cast<double>(state.iterations());
    state.counters["new/tick"] = static_cast<double>(newCount.load() - newsBefore) / runs;
    state.counters["malloc/tick"] = static_cast<double>(mallocCount.load() - mallocsBefore) / runs;
}

/// The six reads of a tick without anything around them.
class RawReads {
public:
    RawReads() : x_(xcb_connect(nullptr, nullptr))
    {
        for (const char* path : {"/proc/meminfo", "/proc/loadavg", "/proc/sys/kernel/threads-max",
                                 "/proc/sys/kernel/pid_max"})
            fds_[count_++] = ::open(path, O_RDONLY | O_CLOEXEC);
        sendQueries();
    }
    ~RawReads()
    {
        for (int i = 0; i < count_; ++i)
            ::close(fds_[i]);
        xcb_disconnect(x_);
    }
    RawReads(const RawReads&) = delete;
    RawReads& operator=(const RawReads&) = delete;

    void tick()
    {
        for (int round = 0; round < 2; ++round) {
            read(0, 512); // system: the top of /proc/meminfo
            read(1, 128); // user: three short files
            read(2, 32);
            read(3, 32);
            queryClients(); // GDI
        }
    }

private:
    /// As the readings ask for the count: two queries sent together, each
    /// reply taken a tick later, looked for rather than slept for in poll().
    void queryClients()
    {
        void* reply = nullptr;
        while (!xcb_poll_for_reply(x_, outstanding_[next_], &reply, nullptr))
            sched_yield();
        free(reply);
        next_ = (next_ + 1) % 2;
        if (next_ == 0)
            sendQueries();
    }

    void sendQueries()
    {
        for (unsigned int& sequence : outstanding_)
            sequence = xcb_res_query_clients(x_).sequence;
        xcb_flush(x_);
    }

    void read(int file, std::size_t size)
    {
        benchmark::DoNotOptimize(::pread(fds_[file], buffer_, size, 0));
    }

    xcb_connection_t* x_;
    int fds_[4] = {-1, -1, -1, -1};
    int count_ = 0;
    char buffer_[512];
    unsigned int outstanding_[2] = {0, 0};
    unsigned int next_ = 0;
};

// Google Benchmark 1.8 says that a run was skipped with `skipped`; earlier
// versions said so with `error_occurred`, which 1.9 no longer has.
template <typename Run>
auto skipped(const Run& run, int) -> decltype(static_cast<bool>(run.skipped))
{
    return static_cast<bool>(run.skipped);
}
template <typename Run> bool skipped(const Run& run, long)
{
    return run.error_occurred;
}

/// Keeps the per-tick times and prints tick / floor at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (skipped(run, 0) || (run.run_type == Run::RT_Aggregate && !median))
                continue;
            auto& kept = times_[run.run_name.function_name];
            if (median || !kept.median)
                kept = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), median};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        const auto floor = times_.find("floor");
        if (floor == times_.end())
            return;
        std::printf("\n%-12s %10s %10s %12s %12s\n", "", "real", "cpu", "real/floor", "cpu/floor");
        for (const auto& [name, time] : times_)
            std::printf("%-12s %10.2f %10.2f %12.2f %12.2f\n", name.c_str(), time.real, time.cpu,
                        time.real / floor->second.real, time.cpu / floor->second.cpu);
    }

private:
    struct Times {
        double real = 0;
        double cpu = 0;
        bool median = false;
    };
    std::map<std::string, Times> times_;
};

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "bench_tick needs an X display, e.g. xvfb-run -a %s\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    benchmark::Initialize(&argc, argv);
    kelvo::KelvoApplication application(argc, argv);
    kelvo::applyClassicLook();

    QTemporaryDir home;
    kelvo::FormSetup setup;
    setup.sysinfo = std::make_unique<kelvo::LinuxReadings>(std::getenv("DISPLAY"), nullptr);
    setup.applicationTitle = kelvo::KelvoApplication::title();
    setup.alarmFilePath = [path = home.filePath(QStringLiteral("Alarm.dat")).toStdString()] {
        return path;
    };
    const auto window = kelvo::makeWindowWithTray(std::move(setup), application.errorReport());
    kelvo::TForm1& form = *window;
    kelvo::controlOf<QTimer>(form, "Timer1").stop();
    RawReads raw;

    const auto tick = [&form](benchmark::State& state, bool shown) {
        if (shown)
            form.ShowWindow();
        else
            form.HideWindow();
        QApplication::processEvents();
        // Tip and level settle in the first ticks; the loop measures the steady state.
        for (int i = 0; i < 3; ++i)
            form.Timer1Timer();
        countedLoop(state, [&form] { form.Timer1Timer(); });
        state.SetLabel(kelvo::trayIconOf(form).hint());
    };
    benchmark::RegisterBenchmark(
        "floor", [&raw](benchmark::State& state) { countedLoop(state, [&raw] { raw.tick(); }); })
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tick/hidden", tick, false)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tick/shown", tick, true)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();

    const auto& errors = application.errorReport().shown();
    for (const auto& error : errors)
        std::fprintf(stderr, "tick failed: %s\n", error.c_str());
    return errors.empty() ? 0 : 1;
}
