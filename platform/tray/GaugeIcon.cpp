/*
 * Draws the gauge pictures pixel by pixel from the gauge rule and wraps each in an icon engine
 * that scales it on demand. The engine keeps the small picture and renders it anew for every
 * requested size, so no enlarged copy is ever scaled again. The full set of icons is built once
 * and shared by later callers.
 */
#include "platform/tray/GaugeIcon.h"

#include "monitor/GaugeRule.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <utility>

namespace kelvo {

namespace {

QRgb argb(GaugeColour colour)
{
    switch (colour) {
    case GaugeColour::Black:
        return qRgb(0, 0, 0);
    case GaugeColour::Red:
        return qRgb(255, 0, 0);
    case GaugeColour::Yellow:
        return qRgb(255, 255, 0);
    case GaugeColour::Green:
        return qRgb(0, 255, 0);
    case GaugeColour::Transparent:
        break;
    }
    // Zero alpha, so the tray's background shows through.
    return qRgba(0, 0, 0, 0);
}

// Paints the picture into a square of whole device pixels: whole-factor blocks
// where the room allows, a smooth reduction below the picture's own size.
class GaugeIconEngine : public QIconEngine {
public:
    explicit GaugeIconEngine(QImage image) : image_(std::move(image)) {}

    QIconEngine* clone() const override { return new GaugeIconEngine(image_); }
    QString key() const override { return QStringLiteral("KelvoGauge"); }
    bool isNull() override { return image_.isNull(); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // The rectangle is in logical units, the picture is rendered in device pixels. At ratio 2
        // a 22 x 22 rectangle gives a 44 x 44 pixmap, and setting the ratio on it makes it cover
        // 22 x 22 again.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pixmap = render(rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), pixmap);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override { return render(size); }

private:
    QPixmap render(const QSize& size) const
    {
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        const int side = std::min(size.width(), size.height());
        // Integer division drops the remainder, which becomes the margin. With 16-pixel pictures a
        // 40 x 44 canvas gives factor 2, a 32 x 32 picture and an offset of (4, 6). Under 16
        // pixels the factor is 0 and the smooth branch is taken.
        const int factor = side / gaugeSize;
        const QImage scaled =
            factor >= 1 ? image_.scaled(gaugeSize * factor, gaugeSize * factor)
                        : image_.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter p(&canvas);
        p.drawImage((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2,
                    scaled);
        // The painter has to let go of the canvas before it is converted.
        p.end();
        return QPixmap::fromImage(canvas);
    }

    QImage image_;
};

} // namespace

QImage gaugeImage(int level)
{
    QImage image(gaugeSize, gaugeSize, QImage::Format_ARGB32);
    for (int y = 0; y < gaugeSize; ++y) {
        for (int x = 0; x < gaugeSize; ++x)
            image.setPixel(x, y, argb(gaugePixel(level, x, y)));
    }
    return image;
}

QIcon gaugeIcon(int level)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new GaugeIconEngine(gaugeImage(level)));
}

const std::array<QIcon, gaugeLevels>& gaugeIcons()
{
    static const std::array<QIcon, gaugeLevels> icons = [] {
        std::array<QIcon, gaugeLevels> made;
        for (int level = 0; level < gaugeLevels; ++level)
            made[level] = gaugeIcon(level);
        return made;
    }();
    return icons;
}

} // namespace kelvo
