/*
 * Measures each non-empty text once, hides pieces from the left until the rest fits, shortens the
 * last one if it is still too wide alone, then hands out x positions from left to right.
 */
#include "widgets/controls/CaptionLayout.h"

#include "core/Utf8.h"

namespace kelvo {

namespace {

constexpr int lastPiece = captionPieces - 1;

// The longest start of text that, with the ellipsis, is at most maxWidth wide; cut
// between whole UTF-8 characters. Empty when not even the ellipsis fits.
std::string elide(const std::string& text, int maxWidth, const MeasureCaption& measure)
{
    // text[length] is the first byte cut off, so a continuation byte there would mean a split
    // character. At least one byte goes, and the last try, at length 0, is the bare ellipsis.
    for (std::size_t length = text.size(); length-- > 0;) {
        if (isUtf8Continuation(text[length]))
            continue;
        std::string cut = text.substr(0, length) + captionEllipsis;
        if (measure(lastPiece, cut) <= maxWidth)
            return cut;
    }
    return {};
}

} // namespace

CaptionLayout layoutCaption(int areaWidth, const std::array<std::string, captionPieces>& texts,
                            const MeasureCaption& measure)
{
    CaptionLayout layout;
    layout.lastText = texts[lastPiece];
    for (int i = 0; i < captionPieces; ++i) {
        CaptionPiece& piece = layout.pieces[i];
        piece.shown = !texts[i].empty();
        if (piece.shown)
            piece.width = measure(i, texts[i]);
    }

    // Every shown piece brings its own gap, the first included: widths 40 and 60 make 3 + 40 + 3 +
    // 60 = 106.
    const auto blockWidth = [&layout] {
        int width = 0;
        for (const CaptionPiece& piece : layout.pieces) {
            if (piece.shown)
                width += captionGap + piece.width;
        }
        return width;
    };

    for (int dropped = 0; dropped < lastPiece && blockWidth() > areaWidth; ++dropped)
        layout.pieces[dropped].shown = false;

    CaptionPiece& last = layout.pieces[lastPiece];
    if (last.shown && blockWidth() > areaWidth) {
        layout.lastText = elide(texts[lastPiece], areaWidth - captionGap, measure);
        last.shown = !layout.lastText.empty();
        // Measured again, since width still holds that of the full text.
        last.width = last.shown ? measure(lastPiece, layout.lastText) : 0;
    }

    // A block of 106 in an area of 200 starts at 47, which puts the pieces at 50 and 93.
    int x = (areaWidth - blockWidth()) / 2;
    for (CaptionPiece& piece : layout.pieces) {
        if (!piece.shown)
            continue;
        x += captionGap;
        piece.x = x;
        x += piece.width;
    }
    return layout;
}

} // namespace kelvo
