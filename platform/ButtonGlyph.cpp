/*
 * Splits one picture into equal halves, the left for the normal and the right for the disabled
 * state; an odd width loses its last column.
 */
#include "platform/ButtonGlyph.h"

#include <QImage>
#include <QPixmap>

namespace kelvo {

QIcon buttonGlyph(const QString& resourcePath)
{
    const QImage both(resourcePath);
    const int half = both.width() / 2;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(both.copy(0, 0, half, both.height())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(both.copy(half, 0, half, both.height())), QIcon::Disabled);
    return icon;
}

} // namespace kelvo
