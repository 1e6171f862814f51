// A long run of the real window: ticks driven directly, with readings that walk
// through every level, the window shown and hidden, the list edited, saved and
// reloaded, and entries that make every tick fail for a while. Checks that
// nothing crashes, that reports never pile up, and that memory stays flat.
//   soak [ticks, default 1000000]
#include "app/WindowWithTray.h"
#include "core/ReadingText.h"
#include "core/ReadingsSource.h"
#include "widgets/report/ErrorReport.h"
#include "window/ThresholdListBox.h"
#include "window/VirtualKey.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace kelvo {
namespace {

class WalkingReadings : public ReadingsSource {
public:
    std::string freeSysRes() override { return readingText(sys); }
    std::string freeUsrRes() override { return readingText(usr); }
    std::string freeGdiRes() override { return readingText(gdi); }

    int sys = 100;
    int usr = 100;
    int gdi = 100;
};

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> value)
            return value;
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

int failures = 0;

void check(bool ok, const char* what, long long tick)
{
    if (!ok) {
        std::fprintf(stderr, "FAILED at tick %lld: %s\n", tick, what);
        ++failures;
    }
}

// The open report boxes, closed as a user would close them.
int closeReports()
{
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("ErrorReport") && widget->isVisible()) {
            ++open;
            widget->close();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return open;
}

int soak(long long ticks)
{
    QTemporaryDir dir;
    const std::string alarmFile = dir.filePath(QStringLiteral("Alarm.dat")).toStdString();
    ErrorReport report(QStringLiteral("Soak"));
    auto source = std::make_unique<WalkingReadings>();
    WalkingReadings& readings = *source;
    FormSetup setup;
    setup.sysinfo = std::move(source);
    setup.applicationTitle = QStringLiteral("Soak");
    setup.alarmFilePath = [alarmFile] { return alarmFile; };
    const std::unique_ptr<TForm1> window = makeWindowWithTray(std::move(setup), report);
    TForm1& form = *window;
    controlOf<QTimer>(form, "Timer1").stop(); // ticks come from the loop below only

    constexpr long long injectEvery = 10000;
    constexpr long long failingFor = 100;
    long long injections = 0;
    long rssAfterWarmUp = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (long long tick = 1; tick <= ticks; ++tick) {
        // Down from 100 to 0 and up again: every level, both ways.
        const int phase = static_cast<int>(tick % 200);
        readings.sys = phase <= 100 ? 100 - phase : phase - 100;
        readings.usr = static_cast<int>((tick * 7) % 101);
        readings.gdi = static_cast<int>((tick * 13) % 101);

        if (tick % 500 == 0)
            form.PegelBlick1Click();
        if (tick % 1000 == 250) {
            form.ListBox1KeyDown(vkDigit1 + static_cast<int>((tick / 1000) % 9));
            ThresholdListBox& list = controlOf<ThresholdListBox>(form, "ListBox1");
            if (list.thresholds().rowCount() > 4) {
                list.selectionModel()->select(list.thresholds().index(0),
                                              QItemSelectionModel::ClearAndSelect);
                form.ListBox1KeyDown(vkDelete);
            }
        }
        if (tick % 100000 == 300)
            form.SBOkClick();
        if (tick % 100000 == 50300)
            form.SBCancelClick();
        if (tick % injectEvery == 100) {
            // An entry that is no number makes every hidden tick fail.
            if (form.WindowVisible())
                form.PegelBlick1Click();
            controlOf<ThresholdListBox>(form, "ListBox1").thresholds().assign({"10", "x", "50"});
            ++injections;
        }
        if (tick % injectEvery == 100 + failingFor)
            controlOf<ThresholdListBox>(form, "ListBox1")
                .thresholds()
                .assign({"10", "20", "30", "40", "50"});

        form.Timer1Timer();

        check(closeReports() <= 1, "more than one report open", tick);
        check(static_cast<long long>(report.shown().size()) == injections,
              "not exactly one report for each run of failing ticks", tick);
        if (tick % 1000 == 0)
            QCoreApplication::processEvents();
        if (tick == 1000)
            rssAfterWarmUp = residentKiB();
        if (failures > 10)
            break;
    }
    QCoreApplication::processEvents();
    const long rssAtEnd = residentKiB();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    std::printf("%lld ticks in %.1f s; %zu reports for %lld runs of failing ticks\n", ticks,
                seconds, report.shown().size(), injections);
    std::printf("resident memory: %ld KiB after 1000 ticks, %ld KiB at the end (%+ld KiB)\n",
                rssAfterWarmUp, rssAtEnd, rssAtEnd - rssAfterWarmUp);
    check(form.ticks() == ticks, "ticks lost", ticks);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back on purpose; there only leaks count.
    check(rssAtEnd - rssAfterWarmUp <= 1024, "resident memory grew by more than 1 MiB", ticks);
#endif
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace kelvo

int main(int argc, char** argv)
{
    const long long ticks = argc > 1 ? std::stoll(argv[1]) : 1000000;
    // The offscreen platform says so at every raise of the window.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    return kelvo::soak(ticks);
}
