/*
 * Builds the font from families tried in order; the style hint guides Qt's choice when none of
 * them is installed.
 */
#include "widgets/controls/Fonts.h"

#include <QStringList>

namespace kelvo {

QFont msSansSerif(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace kelvo
