#include "widgets/controls/ButtonGlyph.h"

#include "widgets/controls/XpmPicture.h"

#include <QImage>
#include <QPixmap>

namespace kelvo {

namespace {

// Screens of two and three times the pixel density get the picture enlarged by
// whole pixels, so it stays sharp instead of being smoothed up from 16 x 16.
constexpr int largestFactor = 3;

void addPicture(QIcon& icon, const QImage& picture, QIcon::Mode mode)
{
    for (int factor = 1; factor <= largestFactor; ++factor) {
        QPixmap pixmap = QPixmap::fromImage(picture.scaled(picture.size() * factor));
        pixmap.setDevicePixelRatio(factor);
        icon.addPixmap(pixmap, mode);
    }
}

} // namespace

QIcon buttonGlyph(const QString& resourcePath)
{
    const QImage both = xpmPicture(resourcePath);
    const int half = both.width() / 2;
    QIcon icon;
    addPicture(icon, both.copy(0, 0, half, both.height()), QIcon::Normal);
    addPicture(icon, both.copy(half, 0, half, both.height()), QIcon::Disabled);
    return icon;
}

} // namespace kelvo
