/*
 * Checks that the label texts fit the room they are given and that the sunken look comes from a
 * light copy of the text, shifted by one pixel. The second test grabs the label in pure colours
 * and compares the outlines of text and copy.
 */
#include "widgets/controls/SunkenLabel.h"

#include <QImage>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(SunkenLabel, TextsFitTheirLabels)
{
    struct Case {
        const char* text;
        int width;
    };
    for (const Case c : {Case{"System-Ressourcen", 165}, Case{"User-Ressourcen", 144},
                         Case{"GDI-Ressourcen", 139}}) {
        const SunkenLabel label(QString::fromLatin1(c.text));
        EXPECT_EQ(label.text(), QString::fromLatin1(c.text));
        EXPECT_LE(label.sizeHint().width(), c.width) << c.text;
        // The extra pixel is for the light copy, which reaches one row below the text.
        EXPECT_LE(QFontMetrics(label.font()).height() + 1, 23) << c.text;
    }
}

TEST(SunkenLabel, LightCopyLiesOnePixelDownAndRight)
{
    // One colour channel each for the background, the text and its light copy, so the
    // copy shows even where the text partly covers it.
    SunkenLabel label(QStringLiteral("System-Ressourcen"));
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0, 255, 0));
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    palette.setColor(QPalette::Light, QColor(255, 0, 0));
    label.setPalette(palette);
    label.resize(165, 23);
    const QImage image = label.grab().toImage();

    // Both start as null rectangles, and uniting one with a pixel gives just that pixel. They grow
    // into the bounding boxes of text and copy.
    QRect dark;
    QRect light;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Any trace of the channel counts, so smoothed glyph edges are included.
            if (qBlue(c) > 0)
                dark |= QRect(x, y, 1, 1);
            if (qRed(c) > 0)
                light |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(dark.isEmpty());
    ASSERT_FALSE(light.isEmpty());
    EXPECT_EQ(light.right(), dark.right() + 1);
    EXPECT_EQ(light.bottom(), dark.bottom() + 1);
    EXPECT_EQ(light.left(), dark.left() + 1);
    EXPECT_EQ(light.top(), dark.top() + 1);
    EXPECT_LE(dark.left(), 1);
    // Row 11 is the middle of the 23 rows, 0 to 22.
    EXPECT_NEAR(dark.center().y(), 11, 2);
}

} // namespace
} // namespace kelvo
