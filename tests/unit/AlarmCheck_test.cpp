/*
 * Feeds alarmCheck sequences of readings and checks how many alarms each tick raises and which
 * decade flags remain set. An AlarmFlags object carries the state from one tick to the next, and
 * the tests keep it across several calls to show what survives a changed list or an error. Most
 * sequences sit in one table run by a parameterised test; the separate tests cover list changes,
 * the order of the alarms and a failing entry.
 */
#include "core/KelvoError.h"
#include "monitor/AlarmCheck.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvo {
namespace {

// Runs hidden ticks with the given readings; returns the number of Show calls of each.
std::vector<int> showsPerTick(const std::vector<std::string>& list,
                              const std::vector<int>& readings, AlarmFlags& flags)
{
    // The list is fixed for this run, while the flags belong to the caller, so a later call with
    // another list goes on from the same state.
    const ThresholdList thresholds(list);
    std::vector<int> shows;
    for (int reading : readings) {
        int count = 0;
        alarmCheck(reading, thresholds, flags, [&](int) { ++count; });
        shows.push_back(count);
    }
    return shows;
}

// One sequence: shows holds one count per reading, flagsAfter the decades still set after the last
// one.
struct Case {
    const char* name;
    std::vector<std::string> list;
    std::vector<int> readings;
    std::vector<int> shows;
    std::vector<int> flagsAfter;
};

class AlarmSequences : public ::testing::TestWithParam<Case> {};

TEST_P(AlarmSequences, ShowsOncePerFall)
{
    const Case& c = GetParam();
    AlarmFlags flags;
    EXPECT_EQ(showsPerTick(c.list, c.readings, flags), c.shows);
    EXPECT_EQ(flags.setDecades(), c.flagsAfter);
}

const std::vector<std::string> tenToFifty = {"10", "20", "30", "40", "50"};

// A flag belongs to a threshold's decade, the number divided by 10 without its remainder, and
// entries are taken from the last to the first. With 25 and 28 at a reading of 26, 28 sets flag 2
// and shows, then 25 is not above 26 and clears flag 2, so the next tick shows again. From 60 to
// 15, the thresholds 50, 40, 30 and 20 are crossed: four shows, flags 2 to 5. For -5 and -15 the
// decades are 0 and -1.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmSequences,
    ::testing::Values(
        Case{"FirstTickBelowFifty", tenToFifty, {45}, {1}, {5}},
        Case{"StaysQuietWhileBelow", tenToFifty, {45, 45, 44}, {1, 0, 0}, {5}},
        Case{"EqualReadingReArms", tenToFifty, {45, 50, 49}, {1, 0, 1}, {5}},
        Case{"RecoveryThenNewFall", tenToFifty, {45, 60, 45}, {1, 0, 1}, {5}},
        Case{"SeveralCrossedInOneTick", tenToFifty, {60, 15}, {0, 4}, {2, 3, 4, 5}},
        Case{"FurtherFallRaisesTheLowerDecade", tenToFifty, {45, 35}, {1, 1}, {4, 5}},
        Case{"SameDecadeLastSetsFirstClears", {"25", "28"}, {26, 26, 26}, {1, 1, 1}, {}},
        Case{"EqualThresholdsInARowActOnce", {"28", "28", "25", "25"}, {26, 26}, {1, 1}, {}},
        Case{"EqualNumbersApartActEachTime", {"$19", "$1C", "25"}, {26, 26}, {1, 1}, {}},
        Case{"EmptyListNeverAlarms", {}, {0, 100, 0}, {0, 0, 0}, {}},
        Case{"HundredHasItsOwnFlag", {"100"}, {99, 99, 100, 5}, {1, 0, 0, 1}, {10}},
        Case{"NegativeDecadesRoundTowardZero", {"-5", "-15"}, {-20, -20}, {2, 0}, {-1, 0}},
        Case{"HexAndBlanksAreNumbers", {" 30", "$28"}, {20, 20}, {2, 0}, {3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlarmCheck, DeletedAndReAddedThresholdKeepsItsFlag)
{
    AlarmFlags flags;
    EXPECT_EQ(showsPerTick({"30"}, {25}, flags), std::vector<int>{1});
    // The threshold is deleted and added again while the reading stays below it.
    EXPECT_EQ(showsPerTick({}, {25}, flags), std::vector<int>{0});
    // Flag 3 is still set from the first call, so 25 stays quiet; 30 equals the threshold and
    // clears it; the next 25 is a new fall.
    EXPECT_EQ(showsPerTick({"30"}, {25, 30, 25}, flags), (std::vector<int>{0, 0, 1}));
}

TEST(AlarmCheck, EachFallIsToldItsThresholdFromTheLastEntryOn)
{
    AlarmFlags flags;
    const ThresholdList thresholds({"10", "20", "30", "40", "50"});
    std::vector<int> fallen;
    alarmCheck(45, thresholds, flags, [&](int threshold) { fallen.push_back(threshold); });
    // Flag 5 is already set by the reading of 45, so 50 is not told again, and 10 is not above 15.
    alarmCheck(15, thresholds, flags, [&](int threshold) { fallen.push_back(threshold); });
    EXPECT_EQ(fallen, (std::vector<int>{50, 40, 30, 20}));
}

TEST(AlarmCheck, NonNumberEntryStopsWithTheConversionError)
{
    AlarmFlags flags;
    const ThresholdList thresholds({"", "20", "50"});
    int shows = 0;
    try {
        alarmCheck(10, thresholds, flags, [&](int) { ++shows; });
        FAIL() << "no error";
    } catch (const KelvoError& error) {
        EXPECT_STREQ(error.what(), "'' ist kein gültiger Integerwert");
    }
    // Going from the last entry, 50 and 20 were handled before the empty one.
    EXPECT_EQ(shows, 2);
    // Flags set before the throw are kept: 2 for 20 and 5 for 50.
    EXPECT_EQ(flags.setDecades(), (std::vector<int>{2, 5}));
}

} // namespace
} // namespace kelvo
