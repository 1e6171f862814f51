/*
 * Keeps one number and derives the whole picture from it: setUserValue stores it and schedules a
 * repaint, and paintEvent works out the geometry anew from the value and the current size.
 */
#include "widgets/controls/ProgressFill.h"

#include "widgets/controls/ControlAccessibility.h"
#include "widgets/controls/Edge.h"
#include "widgets/controls/FillGeometry.h"
#include "widgets/controls/Fonts.h"

#include <QAccessible>
#include <QPainter>

namespace kelvo {

namespace {

QRect toQRect(const PixelRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

} // namespace

ProgressFill::ProgressFill(QWidget* parent) : QWidget(parent)
{
    // Qt does not clear the background first, so paintEvent has to cover every pixel itself: the
    // two edges and the inner fill do.
    setAttribute(Qt::WA_OpaquePaintEvent);
    provideControlAccessibility();
}

bool ProgressFill::setUserValue(int value)
{
    if (value < 0 || value > 100 || value == value_)
        return false;
    value_ = value;
    update();
    // Sent after value_ is stored, because a screen reader may ask for the current value in
    // response.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, value_);
        QAccessible::updateAccessibility(&changed);
    }
    return true;
}

void ProgressFill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const FillGeometry g = fillGeometry(width(), height(), value_);
    const QRect inner = toQRect(g.inner);

    drawEdge(p, rect(), pal.color(QPalette::Dark), pal.color(QPalette::Light));
    drawEdge(p, rect().adjusted(1, 1, -1, -1), pal.color(QPalette::Shadow),
             pal.color(QPalette::Midlight));
    p.fillRect(inner, pal.color(QPalette::Button));

    if (g.filledWidth > 0) {
        const QRect filled(inner.left(), inner.top(), g.filledWidth, inner.height());
        // In a meter 21 high the filled part has 17 rows: bands 0 to 2 are empty, and band 3
        // paints row 0 with green 242.
        for (int band = 0; band < fillBands; ++band) {
            const BandRows rows = fillBandRows(band, filled.height());
            if (rows.bottom > rows.top)
                p.fillRect(filled.left(), filled.top() + rows.top, filled.width(),
                           rows.bottom - rows.top, QColor(0, fillBandGreen(band), 0));
        }
        drawEdge(p, filled, pal.color(QPalette::Light), pal.color(QPalette::Dark));
    }

    // Drawn last, so the figure lies over both the filled and the empty part.
    p.setFont(msSansSerif(textPixelSize, true));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(value_));
}

} // namespace kelvo
