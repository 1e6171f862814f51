/*
 * Checks the painted caption bar and its close box by pixels, paint counts and sent mouse events.
 * Frame places a TestBar in a window and keeps a second window that can take the activation, so
 * both looks of the bar can be produced. TestBar replaces the screen depth and counts paint
 * events. A test that depends on activation must call setActive() before it takes a picture.
 */
#include "widgets/controls/CaptionBar.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

class TestBar : public CaptionBar {
public:
    TestBar(int depth, QWidget* parent)
        : CaptionBar(QStringLiteral("QUORVEL -"), QString(), QStringLiteral("Pegel-Blick"), parent),
          depth_(depth)
    {}

    int paints = 0;

protected:
    int screenDepth() const override { return depth_; }
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        CaptionBar::paintEvent(event);
    }

private:
    int depth_;
};

// A window with the bar at its place in the frame.
struct Frame {
    // The window exists before the bar is made, since members are initialised in order of
    // declaration, and as the parent it deletes the bar.
    explicit Frame(int depth = 24) : bar(new TestBar(depth, &window))
    {
        window.setPalette(QPalette(QColor(192, 192, 192)));
        window.resize(389, 148);
        // 383 pixels wide, so the columns run from 0 to 382.
        bar->setGeometry(3, 3, 383, 18);
    }

    void setActive(bool active)
    {
        // Activation is asynchronous, hence the wait below. The window loses it by the other one
        // being activated, which has to be shown for that.
        window.show();
        QWidget& target = active ? window : other;
        target.show();
        target.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&target));
        ASSERT_EQ(window.isActiveWindow(), active);
    }

    QImage picture() const { return bar->grab().toImage(); }

    QWidget window;
    QWidget other;
    TestBar* bar;
};

bool isColour(const QColor& c, int red, int green, int blue, int slack)
{
    return std::abs(c.red() - red) <= slack && std::abs(c.green() - green) <= slack &&
           std::abs(c.blue() - blue) <= slack;
}

TEST(CaptionBar, ActiveGradientRunsFromBlueToRed)
{
    Frame f;
    f.setActive(true);
    const QImage image = f.picture();
    EXPECT_TRUE(isColour(image.pixelColor(0, 0), 0, 0, 255, 0));
    // Column 191 is the middle of 0 to 382: red is 255 * 191 / 382 = 127.5, hence some slack for
    // rounding.
    EXPECT_TRUE(isColour(image.pixelColor(191, 0), 128, 0, 127, 3));
    EXPECT_TRUE(isColour(image.pixelColor(382, 0), 255, 0, 0, 0));
}

TEST(CaptionBar, InactiveGradientRunsFromNavyToMaroon)
{
    Frame f;
    f.setActive(false);
    const QImage image = f.picture();
    EXPECT_TRUE(isColour(image.pixelColor(0, 0), 0, 0, 128, 0));
    EXPECT_TRUE(isColour(image.pixelColor(382, 0), 128, 0, 0, 0));
}

TEST(CaptionBar, FewColoursGiveAPlainBar)
{
    struct Case {
        int depth;
        bool active;
        bool gradient;
    };
    // An active bar gets its gradient from 8 bits on, an inactive one from 9, so depth 8 appears
    // with both states.
    const Case cases[] = {{4, true, false},  {7, true, false}, {8, true, true},
                          {8, false, false}, {9, false, true}, {32, false, true}};
    for (const Case& c : cases) {
        Frame f(c.depth);
        f.setActive(c.active);
        const QImage image = f.picture();
        const QColor left = image.pixelColor(0, 0);
        const QColor right = image.pixelColor(382, 0);
        if (c.gradient) {
            EXPECT_NE(left, right) << c.depth << " " << c.active;
        } else {
            const QColor plain = c.active
                                     ? f.bar->palette().color(QPalette::Active, QPalette::Highlight)
                                     : f.bar->palette().color(QPalette::Inactive, QPalette::Dark);
            EXPECT_EQ(left, plain) << c.depth << " " << c.active;
            EXPECT_EQ(right, plain) << c.depth << " " << c.active;
        }
    }
}

TEST(CaptionBar, TextIsWhiteWhenActiveAndGreyWhenInactive)
{
    const auto count = [](const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Stops short of the close box, which starts at column 365, so its pixels are not
            // counted as text.
            for (int x = 0; x < 360; ++x)
                n += image.pixel(x, y) == colour ? 1 : 0;
        }
        return n;
    };
    Frame f;
    f.setActive(true);
    EXPECT_GT(count(f.picture(), qRgb(255, 255, 255)), 30);
    f.setActive(false);
    EXPECT_EQ(count(f.picture(), qRgb(255, 255, 255)), 0);
    EXPECT_GT(count(f.picture(), qRgb(128, 128, 128)), 30);
}

TEST(CaptionBar, RepaintsWhenTheWindowIsActivatedOrDeactivated)
{
    Frame f;
    f.setActive(true);
    // Paints still pending from the activation must run before the counter is cleared, or they
    // would pass for the repaint under test.
    QApplication::processEvents();
    f.bar->paints = 0;
    f.setActive(false);
    QApplication::processEvents();
    EXPECT_GT(f.bar->paints, 0);
}

TEST(CaptionBar, CloseBoxSitsAtTheRightWithABlackCross)
{
    Frame f;
    const QRect box = f.bar->closeBoxRect();
    // 365 + 16 = 381 leaves 2 of the 383 columns free at the right, and 2 + 14 = 16 leaves 2 of
    // the 18 rows below.
    EXPECT_EQ(box, QRect(365, 2, 16, 14));
    const QImage image = f.picture();
    EXPECT_EQ(image.pixelColor(box.left() + 2, box.top() + 2),
              f.bar->palette().color(QPalette::Button));
    // The middle of the cross, then its upper left and lower right ends.
    EXPECT_EQ(image.pixelColor(box.left() + 7, box.top() + 6), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(box.left() + 4, box.top() + 3), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(box.left() + 11, box.top() + 9), QColor(Qt::black));
}

TEST(CaptionBar, ClickOnTheCloseBoxEmitsCloseClicked)
{
    // The release carries NoButton as the buttons still held, as Qt reports it once the last
    // button is up.
    const auto click = [](QWidget* bar, QPoint press, QPoint release) {
        QMouseEvent down(QEvent::MouseButtonPress, press, bar->mapToGlobal(press), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, release, bar->mapToGlobal(release),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &up);
    };
    Frame f;
    int clicks = 0;
    QObject::connect(f.bar, &CaptionBar::closeClicked, [&clicks] { ++clicks; });
    const QPoint box = f.bar->closeBoxRect().center();

    click(f.bar, box, box);
    EXPECT_EQ(clicks, 1);
    click(f.bar, box, QPoint(100, 9)); // dragged off before letting go
    EXPECT_EQ(clicks, 1);
    click(f.bar, QPoint(100, 9), box); // pressed on the bar, not the box
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace kelvo
