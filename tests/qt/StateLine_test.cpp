/*
 * Checks the one line of JSON that stateLine makes from a StateSnapshot. The tests fill a snapshot
 * by hand, turn it into text and compare that text, in whole or in part, so the order of keys and
 * the spacing count as well as the values. Fields left alone show their defaults. The last two
 * tests feed in text that would break the line if it were copied as it is.
 */
#include "app/StateLine.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(StateLine, HasTheKeysInOrder)
{
    StateSnapshot state;
    state.ticks = 3;
    state.visible = true;
    state.tip = "Sys:85 % User:79 % GDI:91 %";
    state.level = 8;
    state.meters = {85, 79, 91};
    state.entries = {"10", "20"};
    state.flags = {5};
    state.errors = {"'' ist kein gültiger Integerwert."};
    state.clientX = 443;
    state.clientY = 351;
    state.trayProtocol = "dbus";
    state.trayItem = "org.kde.StatusNotifierItem-7-1/StatusNotifierItem";
    // Keys for fields not set above must appear as well, with their defaults: mode display,
    // clientOrigin screen, a tray of four zeros, empty controls. The umlaut passes through as
    // UTF-8 and is not escaped.
    EXPECT_EQ(stateLine(state),
              "{\"ticks\":3,\"visible\":true,\"mode\":\"display\","
              "\"tip\":\"Sys:85 % User:79 % GDI:91 %\",\"level\":8,\"meters\":[85,79,91],"
              "\"entries\":[\"10\",\"20\"],\"flags\":[5],"
              "\"errors\":[\"'' ist kein gültiger Integerwert.\"],\"client\":[443,351],"
              "\"clientOrigin\":\"screen\",\"tray\":[0,0,0,0],\"trayProtocol\":\"dbus\","
              "\"trayItem\":\"org.kde.StatusNotifierItem-7-1/StatusNotifierItem\","
              "\"controls\":{},\"shown\":[],\"active\":false,\"toggles\":0,"
              "\"attention\":false}");
}

TEST(StateLine, PlacesEveryControlByNameAndListsTheShownOnes)
{
    StateSnapshot state;
    // The flag at the end says whether the control shows. BBAlarm has false, so it keeps its place
    // under controls but is missing from shown.
    state.controls = {{"BBAlarm", {750, 423, 75, 25}, false},
                      {"BBOk", {750, 447, 75, 25}, true},
                      {"ListBox1.Items[2]", {765, 379, 45, 13}, true}};
    state.active = true;
    state.toggles = 4;
    state.attention = true;
    const std::string line = stateLine(state);
    // Compares from controls to the end of the line, so an added or moved key after it fails the
    // test too.
    EXPECT_EQ(line.substr(line.find("\"controls\":")),
              "\"controls\":{\"BBAlarm\":[750,423,75,25],"
              "\"BBOk\":[750,447,75,25],\"ListBox1.Items[2]\":[765,379,45,13]},"
              "\"shown\":[\"BBOk\",\"ListBox1.Items[2]\"],\"active\":true,\"toggles\":4,"
              "\"attention\":true}");
}

TEST(StateLine, SaysWhenTheClientAreaIsPlacedOnlyWithinTheWindow)
{
    StateSnapshot state;
    state.clientOnScreen = false;
    EXPECT_NE(stateLine(state).find("\"clientOrigin\":\"window\""), std::string::npos);
}

TEST(StateLine, EscapesQuotesBackslashesAndControlCharacters)
{
    StateSnapshot state;
    state.editor = true;
    state.entries = {"a\"b", "c\\d", "e\x01"};
    const std::string line = stateLine(state);
    EXPECT_NE(line.find("\"mode\":\"editor\""), std::string::npos);
    EXPECT_NE(line.find("[\"a\\\"b\",\"c\\\\d\",\"e\\u0001\"]"), std::string::npos);
    // Empty lists are written as [] and not left out.
    EXPECT_NE(line.find("\"flags\":[],\"errors\":[]"), std::string::npos);
}

TEST(StateLine, TextThatIsNotUtf8StaysValidJson)
{
    StateSnapshot state;
    // The byte e4 opens a sequence of three in UTF-8, but the s after it cannot continue one. So
    // that byte alone becomes U+FFFD and the s is kept.
    state.errors = {"Datei /tmp/k\xe4se/Alarm.dat kann nicht erstellt werden."};
    // The byte ff occurs nowhere in UTF-8, so here the whole entry becomes one replacement
    // character.
    state.entries = {"\xff"};
    const std::string line = stateLine(state);
    EXPECT_NE(line.find("\"entries\":[\"\uFFFD\"]"), std::string::npos) << line;
    EXPECT_NE(line.find("/tmp/k\uFFFDse/Alarm.dat"), std::string::npos) << line;
}

} // namespace
} // namespace kelvo
