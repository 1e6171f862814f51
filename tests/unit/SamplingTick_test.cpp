/*
 * Drives single sampling ticks against a scripted source and a target that logs its calls, to fix
 * the order of their effects. A tick reads the three pools twice: the first system figure feeds
 * the alarm check and the gauge, the second round the tip. The last level lives with the caller
 * and is compared with the new one, so a picture is sent only on a change.
 */
#include "monitor/Level.h"
#include "monitor/SamplingTick.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvo {
namespace {

// Gives a scripted text per read and records the order of the reads.
class FakeSource : public ReadingsSource {
public:
    std::vector<std::string> texts; // in read order; the last repeats
    std::vector<char> order;

    std::string freeSysRes() override { return next('S'); }
    std::string freeUsrRes() override { return next('U'); }
    std::string freeGdiRes() override { return next('G'); }

private:
    std::string next(char pool)
    {
        // The read is logged first, so its own index is order.size() - 1. texts must not be empty:
        // its size minus 1 would wrap and the index would run past the end.
        order.push_back(pool);
        const std::size_t i = std::min(order.size() - 1, texts.size() - 1);
        return texts[i];
    }
};

class RecordingTarget : public TickTarget {
public:
    bool shown = false;
    bool failAlarm = false;
    std::vector<std::string> calls;

    void setHint(const std::string& tip) override { calls.push_back("hint " + tip); }
    bool visible() const override { return shown; }
    void setMeters(int s, int u, int g) override
    {
        calls.push_back("meters " + std::to_string(s) + " " + std::to_string(u) + " " +
                        std::to_string(g));
    }
    void alarmCheck(int s) override
    {
        // Throws before logging, so a failed check leaves no alarm entry in calls.
        if (failAlarm)
            throw std::runtime_error("bad entry");
        calls.push_back("alarm " + std::to_string(s));
    }
    void showGauge(int level) override { calls.push_back("gauge " + std::to_string(level)); }
};

TEST(SamplingTick, ReadsSixTimesInOrderAndTakesTheTipFromTheSecondReads)
{
    FakeSource source;
    // The two rounds differ, so the expected calls show which one was used: 45 for the alarm and
    // the gauge (45 / 10 = 4), and 46, 78 and 90 for the tip.
    source.texts = {"45 %", "79 %", "91 %", "46 %", "78 %", "90 %"};
    RecordingTarget target;
    int lastLevel = startLevel;
    std::string tip;

    samplingTick(source, target, lastLevel, tip);

    EXPECT_EQ(std::string(source.order.begin(), source.order.end()), "SUGSUG");
    EXPECT_EQ(target.calls, (std::vector<std::string>{"hint Sys:46 % User:78 % GDI:90 %",
                                                      "alarm 45", "gauge 4"}));
    EXPECT_EQ(lastLevel, 4);
}

TEST(SamplingTick, ShownWindowGetsTheMetersAndNoAlarmCheck)
{
    FakeSource source;
    source.texts = {"100 %", "7 %", "0 %", "100 %", "7 %", "0 %"};
    RecordingTarget target;
    target.shown = true;
    int lastLevel = startLevel;
    std::string tip;

    samplingTick(source, target, lastLevel, tip);

    // 100 is the full gauge the tray already shows: no new picture.
    EXPECT_EQ(target.calls,
              (std::vector<std::string>{"hint Sys:100 % User:7 % GDI:0 %", "meters 100 7 0"}));
    EXPECT_EQ(lastLevel, 10);
}

TEST(SamplingTick, PictureChangesOnlyWhenTheTenthChanges)
{
    FakeSource source;
    RecordingTarget target;
    int lastLevel = startLevel;
    std::string tip;
    std::vector<std::string> gauges;
    // lastLevel carries over between the ticks: 7, 0 and 9 share level 0 and give one picture, 10
    // and 19 share level 1.
    for (const char* text : {"7 %", "0 %", "9 %", "10 %", "19 %", "20 %", "100 %"}) {
        source.texts = {text};
        target.calls.clear();
        samplingTick(source, target, lastLevel, tip);
        for (const auto& call : target.calls) {
            if (call.rfind("gauge", 0) == 0)
                gauges.push_back(call);
        }
    }
    EXPECT_EQ(gauges, (std::vector<std::string>{"gauge 0", "gauge 1", "gauge 2", "gauge 10"}));
}

TEST(SamplingTick, FailingAlarmCheckSkipsTheGaugeStep)
{
    FakeSource source;
    source.texts = {"35 %"};
    RecordingTarget target;
    target.failAlarm = true;
    int lastLevel = startLevel;
    std::string tip;

    EXPECT_THROW(samplingTick(source, target, lastLevel, tip), std::runtime_error);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"hint Sys:35 % User:35 % GDI:35 %"}));
    // The hint is already out when the check throws, but the level stays, so a later tick still
    // finds the change to 3.
    EXPECT_EQ(lastLevel, startLevel);
}

} // namespace
} // namespace kelvo
