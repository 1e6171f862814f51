/*
 * Checks the error message box: what it looks like and says, that a second message is refused
 * while one is open, and how the box behaves over a window it is tied to. The report answers only
 * whether it took a message, so the tests look for the box itself among the application's
 * top-level widgets. The fixture ties its report to a window with keepAbove() before a box opens,
 * and deletes boxes still visible when a test ends.
 */
#include "widgets/report/ErrorReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

std::vector<QMessageBox*> openBoxes()
{
    // Hidden boxes are left out, so a closed box that still waits for its deletion does not count
    // as open.
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible())
            boxes.push_back(box);
    }
    return boxes;
}

TEST(ErrorReport, OneStopBoxWithOkAtATime)
{
    ErrorReport report(QStringLiteral("Pegel-Blick \u00a9 2026 QUORVEL"));
    EXPECT_TRUE(report.report("Stream-Write-Fehler"));
    EXPECT_FALSE(report.report("Datei /x kann nicht erstellt werden")) << "one box at a time";

    auto boxes = openBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    QMessageBox* box = boxes[0];
    // The expected picture is asked of the box's own style, at the style's message box icon size
    // and the box's pixel ratio; another size or ratio would give a different image.
    const int side = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    const QPixmap stop = box->style()
                             ->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, box)
                             .pixmap(QSize(side, side), box->devicePixelRatio());
    EXPECT_EQ(box->iconPixmap().toImage(), stop.toImage()) << "the style's stop icon";
    // The cache key identifies the pixmap's data, not its looks, so an equal key later means the
    // same picture was used again.
    const qint64 firstPicture = box->iconPixmap().cacheKey();
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Pegel-Blick \u00a9 2026 QUORVEL"));
    // The report ends the message with a full stop: "Stream-Write-Fehler" went in without one.
    EXPECT_EQ(box->text(), QStringLiteral("Stream-Write-Fehler."));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(report.isOpen());

    box->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    EXPECT_FALSE(report.isOpen());
    EXPECT_TRUE(report.report("'x' ist kein gültiger Integerwert"));
    // Every copy of the picture drawn anew would be kept by Qt for good.
    ASSERT_EQ(openBoxes().size(), 1u);
    EXPECT_EQ(openBoxes()[0]->iconPixmap().cacheKey(), firstPicture) << "drawn once";
    // The refused message about /x is not in the list: only messages that got a box are recorded,
    // with their full stop and in order.
    EXPECT_EQ(report.shown(), (std::vector<std::string>{"Stream-Write-Fehler.",
                                                        "'x' ist kein gültiger Integerwert."}));
}

QPoint centreOf(const QWidget& widget)
{
    return widget.frameGeometry().center();
}

// The box may be a child of the window, so TearDown() deletes visible boxes while the window and
// the report still exist.
class ReportOverWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setGeometry(440, 329, 389, 148);
        report.keepAbove(&window);
    }
    void TearDown() override
    {
        for (QMessageBox* box : openBoxes())
            delete box;
    }
    // Returns null unless exactly one box is visible, so callers assert on the result before using
    // it. The message is checked with EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    QMessageBox* open(const std::string& message)
    {
        EXPECT_TRUE(report.report(message));
        const auto boxes = openBoxes();
        return boxes.size() == 1 ? boxes[0] : nullptr;
    }
    QRect screen() const { return window.screen()->availableGeometry(); }

    QWidget window;
    ErrorReport report{QStringLiteral("Pegel-Blick")};
};

TEST_F(ReportOverWindow, BlocksOnlyTheWindowAndStaysAboveIt)
{
    window.show();
    QPushButton windowButton(&window);
    QPushButton elsewhere(QStringLiteral("tray"));
    elsewhere.show();
    int windowClicks = 0, elsewhereClicks = 0;
    QObject::connect(&windowButton, &QPushButton::clicked, [&] { ++windowClicks; });
    QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++elsewhereClicks; });

    QMessageBox* box = open("Stream-Write-Fehler");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Clicked through the window system, which holds back what a blocked window gets.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, windowButton.geometry().center());
    // This button has no parent and is a top-level window of its own. An application-modal box, as
    // in the first test, would hold this click back and leave the count at 0.
    QTest::mouseClick(elsewhere.windowHandle(), Qt::LeftButton, {}, elsewhere.rect().center());
    EXPECT_EQ(windowClicks, 0) << "the window takes no input while the box is open";
    EXPECT_EQ(elsewhereClicks, 1) << "the program's other windows do";
}

TEST_F(ReportOverWindow, CentredOverTheShownWindowElseOnTheScreenNeverOffIt)
{
    window.show();
    QMessageBox* box = open("Stream-Write-Fehler");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(centreOf(*box), centreOf(window));
    // The report refuses a message while a box is open, so the old box has to go before the next
    // open(). Deleting it directly also shows that the report notices a box that vanished without
    // being closed.
    delete box;

    window.hide();
    box = open("Stream-Write-Fehler");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(centreOf(*box), screen().center());
    delete box;

    // A window dragged to a corner, half off the screen.
    window.move(screen().right() - 100, screen().bottom() - 40);
    window.show();
    // The window is 389 wide and only 101 of its columns are on the screen, so its centre, about
    // 194 columns in, lies beyond the right edge. A box merely centred there would stick out.
    box = open("Stream-Write-Fehler");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(screen().contains(box->frameGeometry()))
        << box->frameGeometry().x() << "," << box->frameGeometry().y();
}

TEST_F(ReportOverWindow, TheWindowActivatedBringsTheOpenBoxBackOnly)
{
    window.show();
    QMessageBox* box = open("Stream-Write-Fehler");
    ASSERT_NE(box, nullptr);
    // The event is sent by hand, so the test does not depend on a window manager really activating
    // the window.
    QEvent activated(QEvent::WindowActivate);
    box->setWindowState(Qt::WindowMinimized);
    QApplication::sendEvent(&window, &activated);
    EXPECT_FALSE(box->isMinimized()) << "a minimised box would be out of reach";

    box->close(); // deleted later
    // The closed box still exists here, because sendEvent() delivers just this event and runs no
    // pending deletions. That keeps the pointer valid for the check below.
    QApplication::sendEvent(&window, &activated);
    EXPECT_FALSE(box->isVisible()) << "a closed box stays closed";
}

} // namespace
} // namespace kelvo
