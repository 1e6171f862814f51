#include "widgets/controls/Edge.h"

#include <QColor>
#include <QPainter>
#include <QRect>

namespace kelvo {

// One-pixel strips are filled rather than stroked: a fill covers whole pixels at
// any device pixel ratio, a line of width 1 lands half a pixel off at ratio 2.
void drawEdge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
    p.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
    p.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
    p.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
}

} // namespace kelvo
