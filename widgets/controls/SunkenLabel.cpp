/*
 * Paints its text twice, one pixel apart, and sizes itself with the same font, which the
 * constructor sets.
 */
#include "widgets/controls/SunkenLabel.h"

#include "widgets/controls/ControlAccessibility.h"
#include "widgets/controls/Fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <utility>

namespace kelvo {

SunkenLabel::SunkenLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
{
    setFont(msSansSerif(labelPixelSize, true));
    provideControlAccessibility();
}

QSize SunkenLabel::sizeHint() const
{
    // The extra pixel is for the light copy, which is shifted right.
    return {QFontMetrics(font()).horizontalAdvance(text_) + 1, 23};
}

void SunkenLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // The light copy goes first, so that the text proper covers it where they overlap.
    p.setPen(palette().color(QPalette::Light));
    p.drawText(rect().translated(1, 1), flags, text_);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), flags, text_);
}

} // namespace kelvo
