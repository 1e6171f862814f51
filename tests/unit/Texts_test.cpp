/*
 * Checks small text and number helpers: percentages formatted and read back, UTF-8 repair, the
 * icon level, the tray tip, error messages and the gate against repeated reports. The helpers are
 * called directly and the tests share no state. String sizes count bytes of UTF-8, so a limit
 * given in characters and the length of the string can differ.
 */
#include "core/ErrorText.h"
#include "core/KelvoError.h"
#include "core/ReadingText.h"
#include "core/ValidUtf8.h"
#include "monitor/Level.h"
#include "monitor/RepeatGate.h"
#include "monitor/Tip.h"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>

namespace kelvo {
namespace {

TEST(ReadingText, FormatsClampedWholePercent)
{
    const std::pair<long long, const char*> cases[] = {{0, "0 %"},     {7, "7 %"},  {85, "85 %"},
                                                       {100, "100 %"}, {-3, "0 %"}, {250, "100 %"}};
    for (const auto& [percent, text] : cases)
        EXPECT_EQ(readingText(percent), text) << percent;
}

TEST(ReadingText, ValueIsTheNumberInFront)
{
    // Reading starts at the first character, so the leading space in " 5 %" already ends the
    // number and gives 0.
    const std::pair<const char*, int> cases[] = {
        {"85 %", 85}, {"7 %", 7}, {"100 %", 100}, {"0 %", 0}, {"", 0}, {" 5 %", 0}, {"x", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(readingValue(text), value) << text;
}

TEST(ValidUtf8, PutsOneReplacementForEachPieceThatIsNotUtf8)
{
    const std::string r = "\uFFFD";
    // A valid beginning that is cut short counts as one piece. In the overlong, surrogate and
    // out-of-range cases no beginning is valid, so each byte is replaced by itself: the three
    // bytes of the surrogate give three marks.
    const std::pair<std::string, std::string> cases[] = {
        {"Datei /tmp/k\xc3\xa4se", "Datei /tmp/k\xc3\xa4se"},
        {"\xf0\x9f\x98\x80 \xe2\x82\xac", "\xf0\x9f\x98\x80 \xe2\x82\xac"},
        {"/tmp/k\xe4se", "/tmp/k" + r + "se"}, // Latin-1
        {"\xe2\x82", r},                       // cut short at the end
        {"\xe2\x82x", r + "x"},                // cut short before the next
        {"\xc0\xaf", r + r},                   // overlong
        {"\xed\xa0\x80", r + r + r},           // a UTF-16 surrogate
        {"\xf4\x90\x80\x80", r + r + r + r},   // beyond U+10FFFF
        {"\x80\xbf\xff", r + r + r},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(validUtf8(text), valid) << text;
}

TEST(Level, IsTheTenthOfTheReading)
{
    const std::pair<int, int> cases[] = {{0, 0}, {9, 0}, {10, 1}, {45, 4}, {99, 9}, {100, 10}};
    for (const auto& [reading, level] : cases)
        EXPECT_EQ(levelOf(reading), level) << reading;
}

TEST(Tip, JoinsTheThreeTexts)
{
    std::string tip = "an older, longer tip that must not shine through";
    buildTip(tip, "85 %", "79 %", "91 %");
    EXPECT_EQ(tip, "Sys:85 % User:79 % GDI:91 %");
    buildTip(tip, "0 %", "0 %", "0 %");
    EXPECT_EQ(tip, "Sys:0 % User:0 % GDI:0 %");
}

TEST(Tip, TrayShowsThePartBeforeTheBarAndAtMost63Characters)
{
    EXPECT_EQ(shownTip("Sys:85 %|rest"), "Sys:85 %");
    EXPECT_EQ(shownTip(std::string(70, 'a')), std::string(63, 'a'));
    EXPECT_EQ(shownTip(std::string(63, 'a')), std::string(63, 'a'));
    // 63 characters of two bytes each stay whole characters.
    std::string umlauts;
    for (int i = 0; i < 70; ++i)
        umlauts += "\xc3\xbc";
    // 63 characters times 2 bytes; a limit counted in bytes would give at most 63 here.
    EXPECT_EQ(shownTip(umlauts).size(), 126u);
}

TEST(ErrorText, MemoryThatCouldNotBeHadIsSaidInGerman)
{
    const std::string outOfMemory = "Zu wenig Arbeitsspeicher";
    EXPECT_EQ(errorMessage(std::bad_alloc()), outOfMemory);
    EXPECT_EQ(errorMessage(std::bad_array_new_length()), outOfMemory);
    // length_error does not derive from bad_alloc, so it needs handling of its own to reach the
    // same message, and its own text must not be shown.
    EXPECT_EQ(errorMessage(std::length_error("basic_string::_M_create")), outOfMemory);
    EXPECT_EQ(errorMessage(KelvoError("Stream-Write-Fehler")), "Stream-Write-Fehler");
}

TEST(ErrorText, AddsAFullStopAfterCharactersAboveTheDot)
{
    // The stop is added when the text ends above '.' (0x2E): 'r' does, while '!' (0x21) and '-'
    // (0x2D) do not. The last byte of "größ" is 0x9F, which must not be compared as a negative
    // char. Empty text stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Stream-Write-Fehler", "Stream-Write-Fehler."},
        {"'' ist kein gültiger Integerwert", "'' ist kein gültiger Integerwert."},
        {"Ende.", "Ende."},
        {"Halt!", "Halt!"},
        {"a-", "a-"},
        {"Datei /x/Alarm.dat", "Datei /x/Alarm.dat."},
        {"größ", "größ."},
        {"", ""}};
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(reportText(message), shown) << message;
}

TEST(ErrorText, KeepsBeginningAndEndOfAHugeTextOnCharacterBoundaries)
{
    // An entry of megabytes in the conversion error; 'ä' is two bytes in UTF-8.
    std::string entry = "12";
    for (int i = 0; i < 100000; ++i)
        entry += "\u00e4";
    const std::string shown = reportText("'" + entry + "' ist kein gültiger Integerwert");
    EXPECT_LT(shown.size(), 1100u);
    const auto cut = shown.find("\u2026");
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(shown.substr(0, 3), "'12");
    // The first three bytes are the quote and "12"; after them come pairs, so an even distance
    // means whole characters up to the cut.
    EXPECT_EQ((cut - 3) % 2, 0u) << "a character split before the cut";
    EXPECT_EQ(shown.substr(cut + 3, 2), "\u00e4");
    const std::string end = "\u00e4' ist kein gültiger Integerwert.";
    EXPECT_EQ(shown.substr(shown.size() - end.size()), end);
    // 1000 bytes are still few enough to be kept whole.
    EXPECT_EQ(reportText(std::string(1000, '7')), std::string(1000, '7') + ".");
}

TEST(RepeatGate, ReportsARepeatedFailureOnceUntilATickSucceeds)
{
    RepeatGate gate;
    EXPECT_TRUE(gate.letThrough("a"));
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(gate.letThrough("a"));
    EXPECT_TRUE(gate.letThrough("b"));
    // Success makes the gate forget "b", so the same text passes once more.
    gate.succeeded();
    EXPECT_TRUE(gate.letThrough("b"));
}

} // namespace
} // namespace kelvo
