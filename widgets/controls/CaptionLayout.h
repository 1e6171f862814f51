#pragma once

#include <array>
#include <functional>
#include <string>

namespace kelvo {

/// The caption's pieces in painting order: company, application name, caption.
constexpr int captionPieces = 3;

/// Room left free before each piece.
constexpr int captionGap = 3;

/// What a caption that does not fit ends with.
constexpr const char* captionEllipsis = "...";

struct CaptionPiece {
    bool shown = false;
    int x = 0;
    int width = 0;
};

struct CaptionLayout {
    std::array<CaptionPiece, captionPieces> pieces;
    /// The text of the last piece as painted, cut short with the ellipsis if needed.
    std::string lastText;
};

/// Width in pixels of a UTF-8 text in the font of piece 0..2.
using MeasureCaption = std::function<int(int piece, const std::string& text)>;

/// Lays the pieces out on one line, each after the gap, centred as a block in an area
/// of the given width. Empty pieces take no room. When they do not fit, the first
/// piece is left out, then the second, and then the last one is cut short with the
/// ellipsis; when not even the ellipsis fits, nothing is shown.
CaptionLayout layoutCaption(int areaWidth, const std::array<std::string, captionPieces>& texts,
                            const MeasureCaption& measure);

} // namespace kelvo
