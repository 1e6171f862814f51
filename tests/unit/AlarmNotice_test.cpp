#include "monitor/AlarmCheck.h"
#include "monitor/AlarmNotice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvo {
namespace {

using Step = AlarmNotice::Step;

// One tick of the program: the alarm check with the reading (while the window is
// hidden), or the desktop taking the notification away.
struct Tick {
    int reading;
    bool hidden = true;
    bool closedByUser = false;
};

struct Case {
    const char* name;
    std::vector<std::string> list;
    std::vector<Tick> ticks;
    /// What each tick does with the notification: "-" nothing, "send BODY",
    /// "replace BODY", "withdraw".
    std::vector<std::string> steps;
};

std::string describe(Step step, const AlarmNotice& notice)
{
    switch (step) {
    case Step::Send:
        return "send " + notice.body();
    case Step::Replace:
        return "replace " + notice.body();
    case Step::Withdraw:
        return "withdraw";
    case Step::Nothing:
        break;
    }
    return "-";
}

class NoticeSequences : public ::testing::TestWithParam<Case> {};

TEST_P(NoticeSequences, OnePerAlarmReplacedWhileItLastsWithdrawnAfter)
{
    const Case& c = GetParam();
    const ThresholdList thresholds(c.list);
    AlarmFlags flags;
    AlarmNotice notice;
    std::vector<std::string> steps;
    for (const Tick& tick : c.ticks) {
        if (tick.closedByUser)
            notice.gone();
        if (tick.hidden)
            alarmCheck(tick.reading, thresholds, flags,
                       [&](int threshold) { notice.fell(tick.reading, threshold); });
        steps.push_back(describe(notice.afterTick(!flags.setDecades().empty()), notice));
    }
    EXPECT_EQ(steps, c.steps);
}

const std::vector<std::string> tenToFifty = {"10", "20", "30", "40", "50"};
constexpr Tick shown{0, false};

INSTANTIATE_TEST_SUITE_P(
    Table, NoticeSequences,
    ::testing::Values(
        Case{"OneFallOneNotification",
             tenToFifty,
             {{45}, {45}, {44}},
             {"send Nur noch 45 % frei (Alarmschwelle 50 %)", "-", "-"}},
        Case{"NothingWhileAboveEveryThreshold", tenToFifty, {{100}, {50}, {60}}, {"-", "-", "-"}},
        Case{"SeveralThresholdsInOneTickMakeOneNamingTheLowest",
             tenToFifty,
             {{100}, {15}},
             {"-", "send Nur noch 15 % frei (Alarmschwelle 20 %)"}},
        Case{"AFurtherFallReplacesIt",
             tenToFifty,
             {{45}, shown, {38}},
             {"send Nur noch 45 % frei (Alarmschwelle 50 %)", "-",
              "replace Nur noch 38 % frei (Alarmschwelle 40 %)"}},
        // Flags change only in hidden ticks: the notification stays while the
        // window is shown, and goes at the first hidden tick that clears them.
        Case{"WithdrawnWhenTheReadingIsBack",
             tenToFifty,
             {{45}, shown, shown, {60}, {60}},
             {"send Nur noch 45 % frei (Alarmschwelle 50 %)", "-", "-", "withdraw", "-"}},
        Case{"StaysWhileAnyFlagIsSet",
             tenToFifty,
             {{35}, {45}, {55}},
             {"send Nur noch 35 % frei (Alarmschwelle 40 %)", "-", "withdraw"}},
        Case{"ANewFallAfterTheReadingWasBack",
             tenToFifty,
             {{45}, {50}, {49}},
             {"send Nur noch 45 % frei (Alarmschwelle 50 %)", "withdraw",
              "send Nur noch 49 % frei (Alarmschwelle 50 %)"}},
        // Closed by the user: a further fall sends a new one, and there is
        // nothing left to withdraw.
        Case{"ClosedByTheUserThenAFurtherFall",
             tenToFifty,
             {{45}, {44, true, true}, {35}},
             {"send Nur noch 45 % frei (Alarmschwelle 50 %)", "-",
              "send Nur noch 35 % frei (Alarmschwelle 40 %)"}},
        Case{"ClosedByTheUserThenTheReadingIsBack",
             tenToFifty,
             {{45}, {60, true, true}},
             {"send Nur noch 45 % frei (Alarmschwelle 50 %)", "-"}},
        Case{"EmptyListNeverNotifies", {}, {{0}, {100}, {0}}, {"-", "-", "-"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvo
