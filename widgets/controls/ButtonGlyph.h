#pragma once

#include <QIcon>
#include <QString>

namespace kelvo {

/// A button picture from an image holding two pictures side by side: the normal
/// one on the left and the grey one for a disabled button on the right.
QIcon buttonGlyph(const QString& resourcePath);

} // namespace kelvo
