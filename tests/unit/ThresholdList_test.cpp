/*
 * Checks a sorted list of texts that are read as integers, by fixed cases and against a plain
 * reference model. TextList does the same work in a simple way, and described() turns both lists
 * into lines holding the text and its number or error. Equal lines after random inserts and
 * erasures mean that texts, order and conversions agree. The last test erases from a list of
 * 200,000 entries.
 */
#include "alarmlist/IntegerConversion.h"
#include "alarmlist/ThresholdList.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace kelvo {
namespace {

using Texts = std::vector<std::string>;

/// The list as it used to be kept: texts sorted stably, each converted whenever
/// it is used, and removal of the first marked entry from the top, again and again.
struct TextList {
    explicit TextList(Texts texts) : texts(std::move(texts))
    {
        // The parameter hides the member and has been moved from, so this-> is needed to sort the
        // member.
        std::stable_sort(this->texts.begin(), this->texts.end());
    }
    void insert(const std::string& text)
    {
        texts.insert(std::upper_bound(texts.begin(), texts.end(), text), text);
    }
    // Taken by value because the marks shrink together with the texts; dropping both at the same
    // index keeps the rest aligned.
    void erase(std::vector<bool> marked)
    {
        for (auto first = std::find(marked.begin(), marked.end(), true); first != marked.end();
             first = std::find(marked.begin(), marked.end(), true)) {
            texts.erase(texts.begin() + (first - marked.begin()));
            marked.erase(first);
        }
    }
    Texts texts;
};

/// Each entry as "text = number" or "text: error".
template <typename NumberOf> Texts described(const Texts& texts, NumberOf numberOf)
{
    Texts lines;
    for (std::size_t row = 0; row < texts.size(); ++row) {
        try {
            // The number is worked out before push_back() runs, so a conversion that throws adds
            // nothing here and the row gets its error line instead.
            lines.push_back(texts[row] + " = " + std::to_string(numberOf(row)));
        } catch (const KelvoError& error) {
            lines.push_back(texts[row] + ": " + error.what());
        }
    }
    return lines;
}

Texts described(const ThresholdList& list)
{
    return described(list.texts(), [&list](std::size_t row) { return list.number(row); });
}

Texts described(const TextList& list)
{
    return described(list.texts, [&list](std::size_t row) { return strToInt(list.texts[row]); });
}

TEST(ThresholdList, SortsByTheTextsBytesKeepingDuplicates)
{
    // Order goes by byte and not by value: '1' is below '2', so "100" comes before "20". Bytes
    // compare as unsigned, which puts "\xc3\xa4" after "z".
    const std::pair<Texts, Texts> cases[] = {
        {{"50", "10"}, {"10", "50"}},
        {{"20", "100", "", "20", "-5"}, {"", "-5", "100", "20", "20"}},
        {{"z", "\xc3\xa4", "Z", " 9"}, {" 9", "Z", "z", "\xc3\xa4"}},
        {{}, {}},
    };
    for (const auto& [arriving, sorted] : cases) {
        SCOPED_TRACE(testing::PrintToString(arriving));
        EXPECT_EQ(ThresholdList(arriving).texts(), sorted);
    }
}

TEST(ThresholdList, EachEntryCarriesItsNumberOrItsConversionError)
{
    // "$1F" is hexadecimal, 16 + 15 = 31; "2147483648" is one above the largest 32-bit integer.
    // The empty text sorts first, and its line starts with the colon.
    ThresholdList list({" 30", "$1F", "x", "", "2147483648", "-7"});
    list.insert("0010");
    EXPECT_EQ(described(list), (Texts{
                                   ": '' ist kein gültiger Integerwert",
                                   " 30 = 30",
                                   "$1F = 31",
                                   "-7 = -7",
                                   "0010 = 10",
                                   "2147483648: '2147483648' ist kein gültiger Integerwert",
                                   "x: 'x' ist kein gültiger Integerwert",
                               }));
}

TEST(ThresholdList, NewEntryGoesAfterEqualTexts)
{
    const ThresholdList list({"10", "20", "20", "30"});
    // "20" stands in rows 1 and 2, so another one goes to row 3; "9" sorts after "30" and gets row
    // 4, the end.
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0}, {"10", 1}, {"15", 1}, {"20", 3}, {"200", 3}, {"9", 4},
    };
    for (const auto& [text, row] : cases)
        EXPECT_EQ(list.rowFor(text), row) << text;
}

TEST(ThresholdList, BehavesAsTheTextListItReplaces)
{
    const Texts pool = {"10", "20",  "30", "50",  "90", "100",
                        "",   " 30", "x",  "$1F", "-5", "\xc3\xa4"};
    std::mt19937 random(13);
    // Gives 0 to count - 1; count must be at least 1, as 0 - 1 would wrap round.
    const auto any = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    for (int round = 0; round < 20; ++round) {
        Texts start;
        for (std::size_t i = any(20); i > 0; --i)
            start.push_back(pool[any(pool.size())]);
        ThresholdList list(start);
        TextList reference(start);
        for (int step = 0; step < 30; ++step) {
            // About one step in three erases, with about a third of the rows marked; an empty list
            // is erased with empty marks.
            if (any(3) == 0) {
                std::vector<bool> marked(list.size());
                for (std::size_t row = 0; row < marked.size(); ++row)
                    marked[row] = any(3) == 0;
                list.erase(marked);
                reference.erase(marked);
            } else {
                const std::string& text = pool[any(pool.size())];
                list.insert(text);
                reference.insert(text);
            }
            ASSERT_EQ(described(list), described(reference)) << "round " << round;
        }
    }
}

TEST(ThresholdList, ErasesEverySecondOfTwoHundredThousandEntriesInOnePass)
{
    Texts texts;
    for (int i = 0; i < 200000; ++i)
        texts.push_back(std::to_string(10 + 10 * (i % 5)));
    ThresholdList list(texts);
    std::vector<bool> marked(list.size());
    for (std::size_t row = 0; row < marked.size(); row += 2)
        marked[row] = true;
    list.erase(marked);
    ASSERT_EQ(list.size(), 100000u);
    // Each value filled 40,000 rows in a row; every second one is left.
    for (const std::size_t row :
         {std::size_t{0}, std::size_t{19999}, std::size_t{20000}, std::size_t{99999}}) {
        // 20,000 rows remain for each value: row 19999 still gives 10, row 20000 gives 20 and row
        // 99999 gives 50.
        EXPECT_EQ(list.number(row), 10 + 10 * static_cast<int>(row / 20000)) << row;
        EXPECT_EQ(list.text(row), std::to_string(list.number(row))) << row;
    }
}

} // namespace
} // namespace kelvo
