#pragma once

#include <QImage>
#include <QString>

namespace kelvo {

/// A picture stored as XPM, read with Qt's built-in reader only. Left to
/// guess the format, Qt loads every image-format plugin (and libjpeg with
/// them) to ask each one first.
QImage xpmPicture(const QString& path);

} // namespace kelvo
