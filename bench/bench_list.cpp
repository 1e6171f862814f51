// The threshold list's own costs against its length, in the real window: loading
// the file (read, sort, numbers, the view's reset), the heap the list and its
// shown view hold, a hidden tick (the alarm check over every entry), and Ctrl+A +
// Delete in the editor. Entries are 10, 20, 30, 40, 50 repeated; the readings
// stay at 80 %, so no alarm is raised. No display needed (offscreen).
//   build/bench/bench_list --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "alarmlist/AlarmFile.h"
#include "app/WindowWithTray.h"
#include "core/ReadingsSource.h"
#include "widgets/report/ErrorReport.h"
#include "window/ThresholdListBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>

namespace {

class SteadyReadings : public kelvo::ReadingsSource {
public:
    std::string freeSysRes() override { return "80 %"; }
    std::string freeUsrRes() override { return "80 %"; }
    std::string freeGdiRes() override { return "80 %"; }
};

/// Entries 10, 20, 30, 40, 50 repeated, each with `blanks` blanks in front.
std::vector<std::string> thresholds(long count, long blanks)
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i)
        texts.push_back(std::string(static_cast<std::size_t>(blanks), ' ') +
                        std::to_string(10 + 10 * (i % 5)));
    return texts;
}

/// Heap in use: the main arena and the large blocks mapped on their own.
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

class Bench {
public:
    Bench()
    {
        kelvo::FormSetup setup;
        setup.sysinfo = std::make_unique<SteadyReadings>();
        setup.applicationTitle = QStringLiteral("bench_list");
        setup.alarmFilePath = [this] { return path_; };
        form_ = kelvo::makeWindowWithTray(std::move(setup), report_);
        kelvo::controlOf<QTimer>(*form_, "Timer1").stop();
    }

    /// Writes a threshold file of `count` entries and loads it.
    void use(long count, long blanks)
    {
        kelvo::writeAlarmFile(path_, thresholds(count, blanks));
        form_->SBCancelClick();
    }

    void load(benchmark::State& state)
    {
        const long count = state.range(0);
        // Once through first, so that what the first showing keeps is not counted.
        form_->ShowWindow();
        for (const long entries : {count, 0L}) {
            use(entries, 0);
            form_->ShowAlarmEditor();
            settle();
        }
        malloc_trim(0);
        const double before = heapBytes();
        use(count, 0);
        form_->ShowAlarmEditor();
        settle();
        const double held = heapBytes() - before;
        for (auto _ : state)
            form_->SBCancelClick();
        state.counters["file MiB"] =
            static_cast<double>(std::filesystem::file_size(path_)) / (1 << 20);
        state.counters["heap MiB"] = held / (1 << 20);
        state.counters["heap B/entry"] = held / static_cast<double>(count);
        form_->HideWindow();
    }

    void hiddenTick(benchmark::State& state)
    {
        use(state.range(0), state.range(1));
        form_->HideWindow();
        for (auto _ : state)
            form_->Timer1Timer();
        if (form_->WindowVisible() || !report_.shown().empty())
            state.SkipWithError("an alarm or an error: the tick was not the hidden one");
    }

    void deleteAll(benchmark::State& state)
    {
        form_->ShowWindow();
        for (auto _ : state) {
            state.PauseTiming();
            use(state.range(0), 0);
            form_->ShowAlarmEditor();
            settle();
            state.ResumeTiming();
            press(&kelvo::controlOf<kelvo::ThresholdListBox>(*form_, "ListBox1"), Qt::Key_A,
                  Qt::ControlModifier);
            press(&kelvo::controlOf<kelvo::ThresholdListBox>(*form_, "ListBox1"), Qt::Key_Delete);
            settle();
        }
        if (kelvo::controlOf<kelvo::ThresholdListBox>(*form_, "ListBox1").thresholds().rowCount() !=
            0)
            state.SkipWithError("entries left after Delete");
        form_->HideWindow();
    }

private:
    QTemporaryDir dir_;
    std::string path_ = dir_.filePath(QStringLiteral("Alarm.dat")).toStdString();
    kelvo::ErrorReport report_{QStringLiteral("bench_list")};
    std::unique_ptr<kelvo::TForm1> form_;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    Bench bench;

    const std::vector<long> sizes = {5, 10000, 100000, 1000000};
    auto* load = benchmark::RegisterBenchmark("load", [&](auto& s) { bench.load(s); });
    auto* tick = benchmark::RegisterBenchmark("tick/hidden", [&](auto& s) { bench.hiddenTick(s); });
    auto* erase =
        benchmark::RegisterBenchmark("ctrl-a+delete", [&](auto& s) { bench.deleteAll(s); });
    for (const long size : sizes) {
        load->Arg(size);
        tick->Args({size, 0});
        erase->Arg(size);
    }
    // The same numbers behind 30 blanks each: the tick must not notice.
    tick->Args({100000, 30});
    load->Unit(benchmark::kMillisecond);
    tick->Unit(benchmark::kMicrosecond);
    erase->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
