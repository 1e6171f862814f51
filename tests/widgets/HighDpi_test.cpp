/*
 * Renders the same widget or icon at pixel ratios 1 and 2 and compares the two pictures. render()
 * produces the pictures of widgets, while icons deliver their own pixmaps for each ratio.
 * expectDoubled() then requires each logical pixel to appear as a 2 x 2 block of the same colour,
 * apart from an area given as text.
 */
#include "widgets/controls/ButtonGlyph.h"
#include "widgets/controls/CaptionBar.h"
#include "widgets/controls/ProgressFill.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <gtest/gtest.h>

// At a device pixel ratio of 2 the painted widgets must look like their ratio-1
// picture with every pixel doubled; only text is drawn finer.
namespace kelvo {
namespace {

QImage render(QWidget& widget, qreal ratio)
{
    // The image has device pixels, but the ratio set on it lets the widget paint in logical
    // coordinates. The magenta ground makes spots the widget leaves unpainted easy to recognise.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// Compares the logical pixels of `area` that lie outside `text`.
void expectDoubled(const QImage& one, const QImage& two, const QRect& area, const QRect& text,
                   const char* what)
{
    int wrong = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (text.contains(x, y))
                continue;
            const QRgb want = one.pixel(x, y);
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // Logical pixel 3,4 covers device pixels 6,8 to 7,9. The counter rises on
                    // mismatches only, and after five of them the messages stop while the counting
                    // goes on, so a wholly wrong picture does not flood the log.
                    if (two.pixel(2 * x + dx, 2 * y + dy) != want && wrong++ < 5)
                        ADD_FAILURE() << what << ": logical pixel " << x << "," << y
                                      << " device offset " << dx << "," << dy;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what;
}

TEST(HighDpi, MeterEdgesAndFillAreWholePixelBlocks)
{
    for (const int value : {0, 37, 100}) {
        ProgressFill meter;
        meter.resize(305, 21);
        meter.setUserValue(value);
        // Leaves out the written value: at a width of 305 this is columns 127 to 176, and rows 3
        // to 17.
        const QRect text(meter.width() / 2 - 25, 3, 50, meter.height() - 6);
        expectDoubled(render(meter, 1), render(meter, 2), meter.rect(), text,
                      value == 37 ? "meter at 37" : "meter at 0 or 100");
    }
}

TEST(HighDpi, CloseBoxIsWholePixelBlocks)
{
    CaptionBar caption(QStringLiteral("QUORVEL"), QStringLiteral("Kelvo"),
                       QStringLiteral("Pegel-Blick"));
    caption.resize(383, 18);
    // An empty rectangle contains no point, so nothing is left out of the comparison.
    expectDoubled(render(caption, 1), render(caption, 2), caption.closeBoxRect(), QRect(),
                  "close box");
}

TEST(HighDpi, ButtonPicturesAreEnlargedByWholePixels)
{
    for (const char* path : {":/bbok.xpm", ":/bbalarm.xpm", ":/sbok.xpm", ":/sbcancel.xpm"}) {
        const QIcon icon = buttonGlyph(QString::fromLatin1(path));
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            const QImage one = icon.pixmap(QSize(16, 16), 1.0, mode)
                                   .toImage()
                                   .convertToFormat(QImage::Format_ARGB32);
            const QImage two = icon.pixmap(QSize(16, 16), 2.0, mode)
                                   .toImage()
                                   .convertToFormat(QImage::Format_ARGB32);
            // Asserted because the comparison reads device pixels up to 31,31.
            ASSERT_EQ(two.size(), QSize(32, 32)) << path;
            expectDoubled(one, two, QRect(0, 0, 16, 16), QRect(), path);
        }
    }
}

} // namespace
} // namespace kelvo
