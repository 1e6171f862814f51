#include "core/Utf8.h"
#include "widgets/controls/CaptionLayout.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Characters (UTF-8 code points) times a width per piece: the company piece's bold
// italic font is wider.
int fakeMeasure(int piece, const std::string& text)
{
    int characters = 0;
    for (const char c : text)
        characters += isUtf8Continuation(c) ? 0 : 1;
    return characters * (piece == 0 ? 8 : 7);
}

const std::array<std::string, captionPieces> windowCaption{"QUORVEL -", "", "Pegel-Blick"};

struct Expected {
    int area;
    std::array<bool, captionPieces> shown;
    std::array<int, captionPieces> x; // only where shown
    std::string lastText;
};

void check(const std::array<std::string, captionPieces>& texts, const Expected& e)
{
    const CaptionLayout layout = layoutCaption(e.area, texts, fakeMeasure);
    for (int i = 0; i < captionPieces; ++i) {
        EXPECT_EQ(layout.pieces[i].shown, e.shown[i]) << "area " << e.area << " piece " << i;
        if (e.shown[i] && layout.pieces[i].shown) {
            EXPECT_EQ(layout.pieces[i].x, e.x[i]) << "area " << e.area << " piece " << i;
        }
    }
    if (e.shown[captionPieces - 1]) {
        EXPECT_EQ(layout.lastText, e.lastText) << "area " << e.area;
    }
}

TEST(CaptionLayout, DropsCompanyThenElidesTheCaption)
{
    // Company 72 px, caption 77 px, each after a gap of 3: the block is 155 px.
    const Expected table[] = {
        {300, {true, false, true}, {75, 0, 150}, "Pegel-Blick"}, // centred: (300-155)/2 = 72
        {155, {true, false, true}, {3, 0, 78}, "Pegel-Blick"},   // exactly fits
        {154, {false, false, true}, {0, 0, 40}, "Pegel-Blick"},  // company left out
        {80, {false, false, true}, {0, 0, 3}, "Pegel-Blick"},
        {79, {false, false, true}, {0, 0, 6}, "Pegel-B..."}, // 3 + 70 of 79
        {24, {false, false, true}, {0, 0, 3}, "..."},        // only the ellipsis fits
        {23, {false, false, false}, {}, ""},
        {0, {false, false, false}, {}, ""},
        {-5, {false, false, false}, {}, ""},
    };
    for (const Expected& e : table)
        check(windowCaption, e);
}

TEST(CaptionLayout, ApplicationNameGoesAfterTheCompany)
{
    // Company 72, name 35, caption 77: 193 px with the gaps.
    const std::array<std::string, captionPieces> texts{"QUORVEL -", "Kelvo", "Pegel-Blick"};
    const Expected table[] = {
        {193, {true, true, true}, {3, 78, 116}, "Pegel-Blick"},
        {192, {false, true, true}, {0, 40, 78}, "Pegel-Blick"},
        {117, {false, false, true}, {0, 0, 21}, "Pegel-Blick"},
    };
    for (const Expected& e : table)
        check(texts, e);
}

TEST(CaptionLayout, EllipsisNeverCutsACharacterInTwo)
{
    // Seven pixels a byte: half of a two-byte character would fit where all of it does not.
    const auto perByte = [](int, const std::string& text) {
        return 7 * static_cast<int>(text.size());
    };
    const std::array<std::string, captionPieces> texts{"", "", "F\xC3\xBCllst\xC3\xA4nde"};
    EXPECT_EQ(layoutCaption(38, texts, perByte).lastText, "F...");
    EXPECT_EQ(layoutCaption(45, texts, perByte).lastText, "F\xC3\xBC...");
}

TEST(CaptionLayout, WidthIsTheMeasuredWidthOfWhatIsPainted)
{
    const CaptionLayout layout = layoutCaption(79, windowCaption, fakeMeasure);
    EXPECT_EQ(layout.pieces[2].width, fakeMeasure(2, "Pegel-B..."));
}

} // namespace
} // namespace kelvo
