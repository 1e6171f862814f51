/*
 * Compares the gauge icon pixel by pixel with 16x16 reference pictures kept as rows of characters,
 * one picture for each level from 0 to 10. The expected image is built by enlarging the reference
 * in whole steps on a transparent canvas, then set against what the icon delivers as a pixmap or
 * paints itself. Further tests cover the offered sizes, reduction below 16 pixels and the shared
 * array of icons.
 */
#include "support/GaugePictures.h"
#include "system/tray/GaugeIcon.h"

#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The written-out picture of a level, each pixel a factor x factor block, its
// top-left corner at `at` on a transparent canvas.
QImage expected(int level, QSize canvas, int factor, QPoint at)
{
    QImage image(canvas, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the margin around the picture has to be cleared.
    image.fill(Qt::transparent);
    const std::vector<std::string>& rows = test::gaugePicture(level);
    for (int y = 0; y < 16 * factor; ++y) {
        for (int x = 0; x < 16 * factor; ++x) {
            // Integer division repeats each reference cell: with factor 3, columns 0 to 2 read
            // cell 0 and column 47 reads cell 15.
            const test::Rgba c = test::gaugeColour(rows[y / factor][x / factor]);
            image.setPixel(at.x() + x, at.y() + y, qRgba(c[0], c[1], c[2], c[3]));
        }
    }
    return image;
}

// Brings both sides to one format, because images stored in different formats can compare unequal
// with the same picture in them.
QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Where the first pixel that differs is, for a readable failure.
std::string firstDifference(const QImage& got, const QImage& want)
{
    // Sizes come first, since the loop below reads both images at the same coordinates.
    if (got.size() != want.size())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height());
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            if (got.pixel(x, y) != want.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    return "none";
}

TEST(GaugeIcon, EverySizeIsTheWrittenPictureInWholePixels)
{
    struct Case {
        QSize size;
        int factor;
        QPoint at;
    };
    // The factor is how often 16 fits whole into the shorter side, and the rest is split evenly as
    // margin. For 44 that is 2, with (44 - 32) / 2 = 6 on each side; for 30x22 it is 1, with
    // margins of 7 and 3.
    const Case cases[] = {
        {{16, 16}, 1, {0, 0}}, {{22, 22}, 1, {3, 3}}, {{24, 24}, 1, {4, 4}}, {{32, 32}, 2, {0, 0}},
        {{44, 44}, 2, {6, 6}}, {{48, 48}, 3, {0, 0}}, {{64, 64}, 4, {0, 0}}, {{30, 22}, 1, {7, 3}},
    };
    for (int level = 0; level <= 10; ++level) {
        for (const Case& c : cases) {
            const QImage got = argb(gaugeIcon(level).pixmap(c.size).toImage());
            const QImage want = expected(level, c.size, c.factor, c.at);
            EXPECT_EQ(got, want) << "level " << level << " at " << c.size.width() << "x"
                                 << c.size.height() << ": " << firstDifference(got, want);
        }
    }
}

TEST(GaugeIcon, OffersTheUsualSidesUpTo44)
{
    // The order counts too. 48 and 64 are missing here although the icon draws them sharply when
    // asked, as the test above shows.
    const QList<QSize> sides = {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {44, 44}};
    EXPECT_EQ(gaugeIcon(4).availableSizes(), sides);
}

// xfce4-panel and waybar scale the largest offered picture to their slot, most
// often 22 px: halving it must give exactly the picture drawn for 22.
TEST(GaugeIcon, TheLargestOfferedHalvesToThe22PixelPicture)
{
    for (int level = 0; level <= 10; ++level) {
        const QIcon icon = gaugeIcon(level);
        // The last size is the largest only because the list ascends, which the test before this
        // one fixes.
        const QSize largest = icon.availableSizes().constLast();
        // Halving comes out exact because the 44 pixel picture has blocks of 2x2 and an even
        // margin of 6. Each block shrinks to one pixel and the margin to 3, just as in the 22
        // pixel picture; an odd margin would mix edge pixels with transparent ones.
        const QImage halved = argb(icon.pixmap(largest).toImage().scaled(
            largest / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        const QImage want = argb(icon.pixmap(22, 22).toImage());
        EXPECT_EQ(halved, want) << "level " << level << ": " << firstDifference(halved, want);
    }
}

TEST(GaugeIcon, BelowItsOwnSizeItIsReducedNotCut)
{
    // Sixteen cells cannot map to whole pixels here, so only the size and two painted opposite
    // corners are required.
    const QImage small = argb(gaugeIcon(10).pixmap(8, 8).toImage());
    ASSERT_EQ(small.size(), QSize(8, 8));
    EXPECT_GT(qAlpha(small.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(small.pixel(7, 7)), 0);
}

TEST(GaugeIcon, PaintsInDevicePixels)
{
    QImage canvas(44, 44, QImage::Format_ARGB32);
    // At ratio 2 the 22x22 rectangle painted below covers 44x44 real pixels. The icon must use the
    // factor 2 picture for it, not the one for 22 enlarged.
    canvas.setDevicePixelRatio(2.0);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    gaugeIcon(3).paint(&painter, QRect(0, 0, 22, 22));
    painter.end();

    canvas.setDevicePixelRatio(1.0);
    const QImage want = expected(3, {44, 44}, 2, {6, 6});
    EXPECT_EQ(canvas, want) << firstDifference(canvas, want);
}

TEST(GaugeIcon, ElevenIconsAreMadeOnce)
{
    const std::array<QIcon, gaugeLevels>& icons = gaugeIcons();
    // Equal addresses show that both calls return the same array rather than building the icons
    // anew.
    EXPECT_EQ(&icons, &gaugeIcons());
    for (int level = 0; level < gaugeLevels; ++level) {
        ASSERT_FALSE(icons[level].isNull());
        EXPECT_EQ(argb(icons[level].pixmap(16, 16).toImage()), expected(level, {16, 16}, 1, {0, 0}))
            << level;
    }
}

} // namespace
} // namespace kelvo
