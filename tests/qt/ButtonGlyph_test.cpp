/*
 * Checks that buttonGlyph turns a 32x16 picture resource into a 16x16 icon with a coloured normal
 * picture and a grey disabled one. The two small pixel helpers judge colour by channel differences
 * and counts, so the tests fix the hue of a picture without fixing its exact drawing. The
 * application icon is loaded directly and judged by its size and number of colours.
 */
#include "widgets/controls/ButtonGlyph.h"

#include <QImage>
#include <QPixmap>
#include <QSet>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The spread between the strongest and weakest channel: 0 for a pure grey, 160 for (200, 40, 60).
// Alpha plays no part.
int saturation(QRgb c)
{
    return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
}

// Opaque pixels of a clearly red or green hue.
int countHue(const QImage& image, bool green)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 0 || saturation(c) < 100)
                continue;
            // Both comparisons are strict, so a pixel with equal red and green, such as yellow
            // (255, 255, 0), counts for neither hue.
            n += (green ? qGreen(c) > qRed(c) : qRed(c) > qGreen(c)) ? 1 : 0;
        }
    }
    return n;
}

TEST(ButtonGlyph, NormalAndGreyPicturesOfEachButton)
{
    struct Case {
        const char* path;
        bool green;
    };
    for (const Case c : {Case{":/bbok.xpm", true}, Case{":/bbalarm.xpm", false},
                         Case{":/sbok.xpm", false}, Case{":/sbcancel.xpm", false}}) {
        const QString path = QString::fromLatin1(c.path);
        // A resource that fails to load gives a null image of size 0x0 and stops the test here.
        ASSERT_EQ(QImage(path).size(), QSize(32, 16)) << c.path;

        const QIcon icon = buttonGlyph(path);
        const QImage normal =
            icon.pixmap(16, 16, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage disabled =
            icon.pixmap(16, 16, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(normal.size(), QSize(16, 16)) << c.path;
        ASSERT_EQ(disabled.size(), QSize(16, 16)) << c.path;
        EXPECT_NE(normal, disabled) << c.path;

        EXPECT_GT(countHue(normal, c.green), 10) << c.path;
        // One strong pixel of the other hue is enough to fail.
        EXPECT_EQ(countHue(normal, !c.green), 0) << c.path;
        int opaque = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb p = disabled.pixel(x, y);
                opaque += qAlpha(p) > 0 ? 1 : 0;
                EXPECT_LE(saturation(p), 8) << c.path << " at " << x << "," << y;
            }
        }
        // Without this an empty picture would pass the grey check, since transparent black has
        // saturation 0.
        EXPECT_GT(opaque, 10) << c.path;
    }
}

TEST(ButtonGlyph, ApplicationIcon)
{
    const QImage icon(QStringLiteral(":/kelvo.xpm"));
    ASSERT_EQ(icon.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            colours.insert(icon.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 4);
    EXPECT_LE(colours.size(), 256);
}

} // namespace
} // namespace kelvo
