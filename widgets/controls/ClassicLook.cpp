/*
 * Sets style, palette and font on the application itself, so widgets take them over unless they
 * set their own.
 */
#include "widgets/controls/ClassicLook.h"

#include "widgets/controls/Fonts.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace kelvo {

void applyClassicLook()
{
    // create() gives null for a style Qt does not have; the current one then stays. QApplication
    // takes ownership of the style.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);

    const QColor face(192, 192, 192);
    QPalette palette(Qt::black, face, Qt::white, QColor(128, 128, 128), QColor(160, 160, 160),
                     Qt::black, Qt::white, Qt::white, face);
    palette.setColor(QPalette::Midlight, QColor(223, 223, 223));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    // The constructor gave all colour groups the same colours, so without these three lines
    // disabled text would look like enabled text.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    QApplication::setPalette(palette);
    QApplication::setFont(msSansSerif(textPixelSize, false));
}

} // namespace kelvo
