/*
 * Checks the meter control: which values it takes, when it repaints, what it tells screen readers
 * and what it paints. The fixture fixes the palette and a size of 305 x 21, so the painting tests
 * can name exact pixels. picture() sets a value and grabs the widget, while the repaint test shows
 * it and counts paint events through a subclass.
 */
#include "widgets/controls/ProgressFill.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace kelvo {
namespace {

class CountingFill : public ProgressFill {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        ProgressFill::paintEvent(event);
    }
};

class ProgressFillTest : public ::testing::Test {
protected:
    ProgressFillTest()
    {
        // A palette made from one button colour derives the bevel colours from it, so the result
        // does not depend on the desktop's theme.
        fill.setPalette(QPalette(QColor(192, 192, 192)));
        fill.resize(305, 21);
    }

    QImage picture(int value)
    {
        fill.setUserValue(value);
        // grab() paints at once and needs no visible window.
        return fill.grab().toImage();
    }

    QColor role(QPalette::ColorRole r) const { return fill.palette().color(r); }

    CountingFill fill;
};

TEST_F(ProgressFillTest, TakesOnlyNewValuesFromZeroToHundred)
{
    // The steps build on each other and start from a new meter, which shows 0. A value out of
    // range is ignored, not clamped: 1000 after 100 changes nothing and returns false.
    struct Step {
        int value;
        bool changed;
        int shown;
    };
    const Step steps[] = {{0, false, 0},   {-1, false, 0},   {101, false, 0},    {50, true, 50},
                          {50, false, 50}, {100, true, 100}, {1000, false, 100}, {0, true, 0}};
    for (const Step& s : steps) {
        EXPECT_EQ(fill.setUserValue(s.value), s.changed) << s.value;
        EXPECT_EQ(fill.userValue(), s.shown) << s.value;
    }
}

TEST_F(ProgressFillTest, RepaintsOnlyWhenTheValueChanges)
{
    fill.show();
    // The first paint may take more than one round of events, so a few are allowed before the test
    // gives up.
    for (int i = 0; i < 5 && fill.paints == 0; ++i)
        QCoreApplication::processEvents();
    ASSERT_GT(fill.paints, 0);

    // Counting starts afresh after the first paint. The meter still shows 0, so setting 0 is no
    // change, and -3 and 101 are out of range.
    fill.paints = 0;
    fill.setUserValue(0);
    fill.setUserValue(-3);
    fill.setUserValue(101);
    QCoreApplication::processEvents();
    EXPECT_EQ(fill.paints, 0);

    fill.setUserValue(42);
    QCoreApplication::processEvents();
    EXPECT_EQ(fill.paints, 1);
}

TEST_F(ProgressFillTest, ScreenReadersGetAProgressBarWithItsValue)
{
    fill.setUserValue(41);
    QAccessibleInterface* meter = QAccessible::queryAccessibleInterface(&fill);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->role(), QAccessible::ProgressBar);
    EXPECT_EQ(meter->text(QAccessible::Value), QStringLiteral("41%"));
    ASSERT_NE(meter->valueInterface(), nullptr);
    EXPECT_EQ(meter->valueInterface()->currentValue(), QVariant(41));
    EXPECT_EQ(meter->valueInterface()->minimumValue(), QVariant(0));
    EXPECT_EQ(meter->valueInterface()->maximumValue(), QVariant(100));
}

TEST_F(ProgressFillTest, SunkenDoubleBevelFramesTheMeter)
{
    const QImage image = picture(50);
    // The frame is two pixels thick. Columns 0 and 304 and rows 0 and 20 form its outer line,
    // columns 1 and 303 belong to the inner one, and 301 x 17 pixels remain inside.
    EXPECT_EQ(image.pixelColor(0, 10), role(QPalette::Dark));
    EXPECT_EQ(image.pixelColor(10, 0), role(QPalette::Dark));
    EXPECT_EQ(image.pixelColor(1, 10), role(QPalette::Shadow));
    EXPECT_EQ(image.pixelColor(304, 10), role(QPalette::Light));
    EXPECT_EQ(image.pixelColor(10, 20), role(QPalette::Light));
    EXPECT_EQ(image.pixelColor(303, 10), role(QPalette::Midlight));
}

TEST_F(ProgressFillTest, HalfFilledShowsGradientEdgeAndButtonFace)
{
    const QImage image = picture(50);
    // The fill covers inner columns 2..151 (150 of 301), its raised edge on the outside.
    EXPECT_EQ(image.pixelColor(2, 10), role(QPalette::Light));
    EXPECT_EQ(image.pixelColor(20, 2), role(QPalette::Light));
    // Half of 301 is 150.5, cut to 150 columns. Starting at column 2 the fill ends at 2 + 150 - 1
    // = 151, and column 152 already shows the button face.
    EXPECT_EQ(image.pixelColor(151, 3), role(QPalette::Dark));
    EXPECT_EQ(image.pixelColor(20, 18), role(QPalette::Dark));
    EXPECT_EQ(image.pixelColor(152, 4), role(QPalette::Button));
    EXPECT_EQ(image.pixelColor(250, 10), role(QPalette::Button));

    // Starts above the largest possible green, so the first row passes. The gradient runs from row
    // 3 to row 17, between the edge lines in rows 2 and 18, and may stay level but never get
    // brighter on the way down.
    int previousGreen = 256;
    for (int y = 3; y <= 17; ++y) {
        const QColor c = image.pixelColor(20, y);
        EXPECT_EQ(c.red(), 0) << y;
        EXPECT_EQ(c.blue(), 0) << y;
        EXPECT_LE(c.green(), previousGreen) << y;
        previousGreen = c.green();
    }
    EXPECT_GE(image.pixelColor(20, 3).green(), 200);
    EXPECT_LE(image.pixelColor(20, 17).green(), 30);
}

TEST_F(ProgressFillTest, EmptyAndFullMeters)
{
    const QImage empty = picture(0);
    // At 0 there is no fill and no raised edge either; both pixels would be Light otherwise.
    EXPECT_EQ(empty.pixelColor(2, 10), role(QPalette::Button));
    EXPECT_EQ(empty.pixelColor(20, 2), role(QPalette::Button));

    const QImage full = picture(100);
    // The full fill ends in the last inner column, 2 + 301 - 1 = 302.
    EXPECT_EQ(full.pixelColor(302, 10), role(QPalette::Dark));
    EXPECT_GE(full.pixelColor(300, 3).green(), 200);
    EXPECT_EQ(full.pixelColor(300, 3).red(), 0);
}

TEST_F(ProgressFillTest, ValueIsWrittenInWhiteInTheMiddle)
{
    // Judges by the weakest channel, so the bright green of the fill, which has no red or blue,
    // does not count as white.
    const auto whitish = [](QRgb c) { return std::min({qRed(c), qGreen(c), qBlue(c)}) > 220; };
    for (const int value : {0, 50, 100}) {
        const QImage image = picture(value);
        int white = 0;
        int leftmost = image.width();
        int rightmost = -1;
        // The scan begins at row 3 and column 3 to leave out the fill's light edge, which could
        // pass for white text.
        for (int y = 3; y <= 17; ++y) {
            for (int x = 3; x < 302; ++x) {
                if (!whitish(image.pixel(x, y)))
                    continue;
                ++white;
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
        }
        EXPECT_GT(white, 10) << value;
        // The columns run from 0 to 304, so the middle is 152. The tolerance leaves room for the
        // uneven shapes of the glyphs.
        EXPECT_NEAR((leftmost + rightmost) / 2.0, 152, 4) << value;
    }
}

} // namespace
} // namespace kelvo
