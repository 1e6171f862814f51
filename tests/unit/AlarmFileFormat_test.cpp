/*
 * Checks the conversion between the bytes of a threshold file and its UTF-8 entries in both
 * directions. Tables of cases cover line ends, the NUL that ends the text, the code page and
 * characters that cannot be written. A last test joins parsing and formatting and expects the
 * original bytes back, which holds for text whose lines end in CR LF, the one line end that
 * formatting writes.
 */
#include "alarmlist/AlarmFileFormat.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace kelvo {
namespace {

using namespace std::string_literals;
using Entries = std::vector<std::string>;

struct ParseCase {
    std::string bytes;
    Entries entries;
};

TEST(AlarmFileFormat, SplitsLinesAtCrLfAndCrLf)
{
    // CR LF is one line end, but LF CR is two, so "a\n\rb" has an empty entry in the middle. A
    // line end at the close of the text opens no further entry.
    const ParseCase cases[] = {
        {"", {}},
        {"a\r\n", {"a"}},
        {"a", {"a"}},
        {"\r\n", {""}},
        {"\r", {""}},
        {"\n", {""}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"10\r\n\r\n", {"10", ""}},
        {"a\r\n\r", {"a", ""}},
        {"50\n10\n", {"50", "10"}},
        {" 5 \r\n", {" 5 "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(parseAlarmText(c.bytes), c.entries);
    }
}

TEST(AlarmFileFormat, NulEndsTheText)
{
    // The s suffix keeps the bytes after the NUL; a plain literal would be cut there when it
    // becomes a std::string. In "a\r\0\nb" the CR has already ended "a" when the NUL stops the
    // parsing.
    const ParseCase cases[] = {
        {"\0"s, {}},
        {"\0abc\r\n"s, {}},
        {"a\0b\r\nc\r\n"s, {"a"}},
        {"a\r\n\0b\r\n"s, {"a"}},
        {"a\r\0\nb"s, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(parseAlarmText(c.bytes), c.entries);
    }
}

TEST(AlarmFileFormat, ReadsCodePage1252AsUtf8)
{
    // The five bytes without a character in code page 1252 become the control characters of the
    // same number, so that they can be written back.
    const ParseCase cases[] = {
        {"\x80", {"\u20ac"}},
        {"\xe4\xf6\xfc\xdf", {"\u00e4\u00f6\u00fc\u00df"}},
        {"\x81\x8d\x8f\x90\x9d", {"\u0081\u008d\u008f\u0090\u009d"}},
        {"\x8a\x9f", {"\u0160\u0178"}},
        {"\xa0\xff", {"\u00a0\u00ff"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(parseAlarmText(c.bytes), c.entries);
    }
}

struct FormatCase {
    Entries entries;
    std::string bytes;
};

TEST(AlarmFileFormat, WritesEachEntryWithCrLf)
{
    const FormatCase cases[] = {
        {{}, ""},
        {{""}, "\r\n"},
        {{"", ""}, "\r\n\r\n"},
        {{"10", "20", "30", "40", "50"}, "10\r\n20\r\n30\r\n40\r\n50\r\n"},
        {{"50", "10"}, "50\r\n10\r\n"},
        {{"\u00e4\u20ac\u0081"}, "\xe4\x80\x81\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.entries));
        EXPECT_EQ(formatAlarmText(c.entries), c.bytes);
    }
}

TEST(AlarmFileFormat, WritesQuestionMarkForWhatTheCodePageLacks)
{
    // A valid character the code page lacks gives one mark, a malformed sequence one for each
    // byte: the surrogate ED A0 80 gives three. U+0080 has no byte, since 80 is the euro sign. The
    // literals are split because a hex escape would take the digit after it as its own.
    const FormatCase cases[] = {
        {{"\u65e5\u672c"}, "??\r\n"},
        {{"\U0001F600"}, "?\r\n"},
        {{"1\u0080"}, "1?\r\n"},
        {{"\u0100"}, "?\r\n"},
        {{"\xc3"}, "?\r\n"},
        {{"\xc3"
          "1"},
         "?1\r\n"},
        {{"\xc0\xaf"}, "??\r\n"},
        {{"\xed\xa0\x80"}, "???\r\n"},
        {{"\xf4\x90\x80\x80"}, "????\r\n"},
        {{"\xff"
          "5"},
         "?5\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.entries));
        EXPECT_EQ(formatAlarmText(c.entries), c.bytes);
    }
}

TEST(AlarmFileFormat, EveryByteComesBackUnchanged)
{
    std::string line;
    // Collects the decoded entries, so that two bytes decoding to the same text are noticed.
    std::set<std::string> seen;
    for (int value = 1; value < 256; ++value) {
        // These two would end the line, and the loop starts at 1 because a NUL would end the text.
        if (value == '\r' || value == '\n')
            continue;
        const std::string bytes = std::string(1, static_cast<char>(value)) + "\r\n";
        const Entries entries = parseAlarmText(bytes);
        ASSERT_EQ(entries.size(), 1u) << value;
        EXPECT_EQ(formatAlarmText(entries), bytes) << value;
        EXPECT_TRUE(seen.insert(entries[0]).second) << value;
        line += static_cast<char>(value);
    }
    // The 253 remaining bytes together in one line, twice, to show that neighbours and a preceding
    // line do not change the result.
    const std::string file = line + "\r\n" + line + "\r\n";
    EXPECT_EQ(formatAlarmText(parseAlarmText(file)), file);
}

} // namespace
} // namespace kelvo
