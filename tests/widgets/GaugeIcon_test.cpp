/*
 * Checks the tray gauge pixel by pixel, from the 16 x 16 picture to the icons made of it. The
 * picture is compared once with rows drawn by hand and once with gaugePixel(), and both
 * comparisons take their colours from expectedPixel(). The icon tests then use gaugeImage() as the
 * source and check how the icon enlarges, centres and paints it.
 */
#include "monitor/GaugeRule.h"
#include "platform/tray/GaugeIcon.h"

#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Turns one character of the drawn rows into its colour. The dot, like any character not listed,
// is fully transparent.
QRgb expectedPixel(char c)
{
    switch (c) {
    case '#':
        return qRgba(0, 0, 0, 255);
    case 'R':
        return qRgba(255, 0, 0, 255);
    case 'Y':
        return qRgba(255, 255, 0, 255);
    case 'G':
        return qRgba(0, 255, 0, 255);
    default:
        return qRgba(0, 0, 0, 0);
    }
}

// The switch has no default, so a compiler that checks enum switches can point out a colour added
// later. Transparent leaves the switch and takes the dot's colour.
QRgb ruleColour(GaugeColour colour)
{
    switch (colour) {
    case GaugeColour::Black:
        return expectedPixel('#');
    case GaugeColour::Red:
        return expectedPixel('R');
    case GaugeColour::Yellow:
        return expectedPixel('Y');
    case GaugeColour::Green:
        return expectedPixel('G');
    case GaugeColour::Transparent:
        break;
    }
    return expectedPixel('.');
}

QRgb pixelAt(const QImage& image, int x, int y)
{
    return image.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

const char* const frame = "################";
const char* const empty = "#..............#";
const char* const red = "#RRRRRRRRRRRRRR#";
const char* const yellow = "#YYYYYYYYYYYYYY#";
const char* const green = "#GGGGGGGGGGGGGG#";

TEST(GaugeIcon, ImagesOfSomeLevelsPixelByPixel)
{
    struct Case {
        int level;
        const char* rows[16];
    };
    // The level is the number of lit rows, counted from the bottom and skipping the frame lines at
    // rows 0, 3, 6, 9, 12 and 15. Level 5 lights rows 14 and 13 red, 11 and 10 yellow and 8 green;
    // level 10 lights all ten rows.
    const Case cases[] = {
        {0,
         {frame, empty, empty, frame, empty, empty, frame, empty, empty, frame, empty, empty, frame,
          empty, empty, frame}},
        {1,
         {frame, empty, empty, frame, empty, empty, frame, empty, empty, frame, empty, empty, frame,
          empty, red, frame}},
        {5,
         {frame, empty, empty, frame, empty, empty, frame, empty, green, frame, yellow, yellow,
          frame, red, red, frame}},
        {10,
         {frame, green, green, frame, green, green, frame, green, green, frame, yellow, yellow,
          frame, red, red, frame}},
    };
    for (const Case& c : cases) {
        const QImage image = gaugeImage(c.level);
        // Asserted before the loops, which read fixed coordinates up to 15.
        ASSERT_EQ(image.size(), QSize(16, 16));
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(pixelAt(image, x, y), expectedPixel(c.rows[y][x]))
                    << "level " << c.level << " at " << x << "," << y;
        }
    }
}

TEST(GaugeIcon, EveryLevelFollowsTheRule)
{
    for (int level = 0; level <= 10; ++level) {
        const QImage image = gaugeImage(level).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(image.pixel(x, y), ruleColour(gaugePixel(level, x, y)))
                    << "level " << level << " at " << x << "," << y;
        }
    }
}

TEST(GaugeIcon, ScalesByWholeFactorsWithoutBlur)
{
    const QImage source = gaugeImage(5).convertToFormat(QImage::Format_ARGB32);
    const QImage doubled =
        gaugeIcon(5).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(doubled.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
        // Each source pixel becomes a 2 x 2 block: device pixels 6 and 7 both come from source
        // column 3. A smoothing scaler would mix neighbours at the block edges.
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(doubled.pixel(x, y), source.pixel(x / 2, y / 2)) << x << "," << y;
    }
}

TEST(GaugeIcon, OddSizesKeepFactorOneCentred)
{
    const QImage source = gaugeImage(10).convertToFormat(QImage::Format_ARGB32);
    const QImage image =
        gaugeIcon(10).pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(22, 22));
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 22; ++x) {
            // 16 fits into 22 once, which leaves 6 pixels, 3 on each side. The picture therefore
            // covers 3 to 18 in both directions and the margin stays transparent.
            const bool inside = x >= 3 && x < 19 && y >= 3 && y < 19;
            ASSERT_EQ(image.pixel(x, y), inside ? source.pixel(x - 3, y - 3) : 0u) << x << "," << y;
        }
    }
}

TEST(GaugeIcon, PaintsInDevicePixels)
{
    QImage canvas(32, 32, QImage::Format_ARGB32);
    // With a ratio of 2 the 16 x 16 rectangle painted below covers all 32 x 32 device pixels, so
    // the icon has to pick factor 2 from the device size and not from the logical one.
    canvas.setDevicePixelRatio(2.0);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    gaugeIcon(3).paint(&painter, QRect(0, 0, 16, 16));
    painter.end();

    const QImage source = gaugeImage(3).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(canvas.pixel(x, y), source.pixel(x / 2, y / 2)) << x << "," << y;
    }
}

TEST(GaugeIcon, ElevenIconsAreMadeOnce)
{
    const std::array<QIcon, gaugeLevels>& icons = gaugeIcons();
    // Equal addresses mean that a second call returns the same array instead of building new
    // icons.
    EXPECT_EQ(&icons, &gaugeIcons());
    for (int level = 0; level < gaugeLevels; ++level) {
        ASSERT_FALSE(icons[level].isNull());
        EXPECT_EQ(icons[level].pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                  gaugeImage(level).convertToFormat(QImage::Format_ARGB32))
            << level;
    }
}

} // namespace
} // namespace kelvo
