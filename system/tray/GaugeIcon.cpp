/*
 * Draws a gauge level as an image and wraps it in icons that are rendered only when a size is
 * asked for. gaugePixel decides the colour of each pixel; the code here turns it into ARGB. Both
 * ways into the icon engine, painting and asking for a pixmap, meet in render, which takes a
 * square from gaugeImage and centres it where the request is not square.
 */
#include "system/tray/GaugeIcon.h"

#include "monitor/GaugeRule.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace kelvo {

namespace {

QRgb argb(GaugeColour colour)
{
    switch (colour) {
    case GaugeColour::Black:
        return qRgb(0, 0, 0);
    case GaugeColour::Unlit:
        return qRgb(192, 192, 192);
    case GaugeColour::Red:
        return qRgb(255, 0, 0);
    case GaugeColour::Yellow:
        return qRgb(255, 255, 0);
    case GaugeColour::Green:
        return qRgb(0, 255, 0);
    case GaugeColour::Transparent:
        break;
    }
    return qRgba(0, 0, 0, 0);
}

// Draws the picture for each size it is asked for, in whole device pixels.
class GaugeIconEngine : public QIconEngine {
public:
    explicit GaugeIconEngine(int level) : level_(level) {}

    QIconEngine* clone() const override { return new GaugeIconEngine(level_); }
    QString key() const override { return QStringLiteral("KelvoGauge"); }

    // dbusImages asks for these sizes and sends one picture for each.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : gaugeOfferedSides)
            sizes.append(QSize(side, side));
        return sizes;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // At a ratio of 2, a rect of 22 by 22 is rendered at 44 by 44 pixels; setting the ratio on
        // the pixmap then makes it cover 22 by 22 again, without scaling.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pixmap = render(rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), pixmap);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override { return render(size); }

private:
    QPixmap render(const QSize& size) const
    {
        const QImage square = gaugeImage(level_, std::min(size.width(), size.height()));
        if (square.size() == size)
            return QPixmap::fromImage(square);
        QImage canvas(size, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        // For 32 by 22 the square has side 22 and starts at x 5, y 0; the rest stays transparent.
        p.drawImage((size.width() - square.width()) / 2, (size.height() - square.height()) / 2,
                    square);
        // Painting has to end before the canvas is converted.
        p.end();
        return QPixmap::fromImage(canvas);
    }

    int level_;
};

} // namespace

QImage gaugeImage(int level, int side)
{
    // Small sides are shrunk from the picture at the default side. That default must not be below
    // gaugeSize, or the call would recurse without end.
    if (side < gaugeSize) {
        return gaugeImage(level).scaled(side, side, Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
    }
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = argb(gaugePixel(level, side, x, y));
    }
    return image;
}

QIcon gaugeIcon(int level)
{
    // The icon takes ownership of the engine.
    return QIcon(new GaugeIconEngine(level));
}

const std::array<QIcon, gaugeLevels>& gaugeIcons()
{
    // Built at the first call and kept for the life of the program; the index is the level.
    static const std::array<QIcon, gaugeLevels> icons = [] {
        std::array<QIcon, gaugeLevels> made;
        for (int level = 0; level < gaugeLevels; ++level)
            made[level] = gaugeIcon(level);
        return made;
    }();
    return icons;
}

} // namespace kelvo
