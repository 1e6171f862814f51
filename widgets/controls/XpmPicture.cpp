/*
 * Reads one image file as XPM; a failed read gives a null QImage.
 */
#include "widgets/controls/XpmPicture.h"

#include <QImageReader>

namespace kelvo {

QImage xpmPicture(const QString& path)
{
    QImageReader reader(path, "xpm");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace kelvo
