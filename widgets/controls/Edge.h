#pragma once

class QColor;
class QPainter;
class QRect;

namespace kelvo {

/// A one-pixel raised or sunken edge around r: top and left in one colour,
/// bottom and right in the other, which takes the two corners they share.
void drawEdge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight);

} // namespace kelvo
