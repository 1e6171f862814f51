/*
 * Pins which texts count as a 32-bit integer: leading spaces, one optional sign, then decimal
 * digits or a $ with hex digits, and nothing after them. Accepted texts go through both the
 * optional-returning and the throwing conversion, refused ones through the first, and a few
 * through the second to check the message.
 */
#include "alarmlist/IntegerConversion.h"
#include "core/KelvoError.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvo {
namespace {

struct Accepted {
    std::string_view text;
    std::int32_t value;
};

TEST(IntegerConversion, ReadsWholeNumbers)
{
    // The lowest value is written -2147483647 - 1 because 2147483648 itself does not fit an int.
    const Accepted cases[] = {
        {"0", 0},
        {"10", 10},
        {"   10", 10},
        {"+5", 5},
        {"-5", -5},
        {"  -0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"00000000002147483647", 2147483647},
        {"$10", 16},
        {"$ff", 255},
        {"$FF", 255},
        {"$aB", 171},
        {"+$a", 10},
        {"-$10", -16},
        {"  -$1", -1},
        {"$7FFFFFFF", 2147483647},
        {"-$80000000", -2147483647 - 1},
        {"$000000000001", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(tryStrToInt(c.text), c.value);
        EXPECT_EQ(strToInt(c.text), c.value);
    }
}

TEST(IntegerConversion, RefusesEverythingElse)
{
    using namespace std::string_literals;
    // The s suffix keeps the zero byte inside the text, where a plain literal would end at it.
    // $80000000 is refused rather than wrapped to a negative number; only with a minus sign does
    // it fit.
    const std::string cases[] = {
        "",          " ",         "+",          "-",          "$",           "-$",
        "10 ",       "1 0",       "\t10",       "- 1",        "$ 1",         "$-1",
        "--1",       "+-1",       "1e3",        "0x10",       "1.5",         "12a",
        "$G",        "10\0"s,     "\xd9\xa1",   "2147483648", "-2147483649", "99999999999999999999",
        "$80000000", "$FFFFFFFF", "-$80000001", "$100000000",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tryStrToInt(text), std::nullopt);
    }
}

TEST(IntegerConversion, ErrorNamesTheText)
{
    const std::pair<std::string_view, std::string> cases[] = {
        {"abc", "'abc' ist kein gültiger Integerwert"},
        {"", "'' ist kein gültiger Integerwert"},
        {" 10 ", "' 10 ' ist kein gültiger Integerwert"},
    };
    for (const auto& [text, message] : cases) {
        try {
            strToInt(text);
            // Without this, a conversion that returned normally would pass unnoticed.
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const KelvoError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

} // namespace
} // namespace kelvo
