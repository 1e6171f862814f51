#include "app/WindowWithTray.h"
#include "support/TestScreens.h"
#include "widgets/report/ErrorReport.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The window and the error report on screens of several sizes and scales: each
// shows whole on its screen, or as much of it as the screen holds.
namespace kelvo {
namespace {

class SteadyReadings : public ReadingsSource {
public:
    std::string freeSysRes() override { return "100 %"; }
    std::string freeUsrRes() override { return "100 %"; }
    std::string freeGdiRes() override { return "100 %"; }
};

struct Case {
    const char* screen;
    /// Where the window's top-left corner ends up, from the screen's.
    QPoint place;
};

class OnScreens : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        FormSetup setup;
        setup.sysinfo = std::make_unique<SteadyReadings>();
        setup.applicationTitle = QStringLiteral("Pegel-Blick test");
        setup.alarmFilePath = [this] {
            return dir.filePath(QStringLiteral("Alarm.dat")).toStdString();
        };
        form = makeWindowWithTray(std::move(setup), report);
        screen = test::screenNamed(QString::fromLatin1(GetParam().screen));
        ASSERT_NE(screen, nullptr) << GetParam().screen;
        origin = screen->geometry().topLeft();
    }
    void TearDown() override
    {
        form.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("ErrorReport"))
                delete widget;
        }
    }
    /// The box of the report just opened.
    QWidget* reportBox() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("ErrorReport") && widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    /// Whether `frame` shows on the screen's free area as far as it can: whole
    /// where it fits, else from the area's top-left corner on.
    ::testing::AssertionResult showsOnScreen(const QRect& frame) const
    {
        const QRect free = screen->availableGeometry();
        const QRect shown = frame.intersected(free);
        const QSize most(std::min(frame.width(), free.width()),
                         std::min(frame.height(), free.height()));
        if (shown.size() == most)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
               << " on " << free.x() << "," << free.y() << " " << free.width() << "x"
               << free.height();
    }

    QTemporaryDir dir;
    ErrorReport report{QStringLiteral("Pegel-Blick test")};
    std::unique_ptr<TForm1> form;
    QScreen* screen = nullptr;
    QPoint origin;
};

TEST_P(OnScreens, TheWindowKeepsItsPlaceOrMovesJustEnough)
{
    form->move(origin + QPoint(440, 329));
    form->ShowWindow();
    EXPECT_EQ(form->screen(), screen);
    EXPECT_EQ(form->frameGeometry().topLeft() - origin, GetParam().place);
    EXPECT_TRUE(showsOnScreen(form->frameGeometry()));

    // Dragged half off the screen, then shown again (an alarm, "Alarm-Liste").
    const QRect free = screen->availableGeometry();
    form->move(free.right() - 100, free.bottom() - 40);
    form->AlarmListe1Click();
    EXPECT_TRUE(showsOnScreen(form->frameGeometry()));
    EXPECT_EQ(form->screen(), screen);
}

TEST_P(OnScreens, TheErrorReportShowsOnTheWindowsScreen)
{
    form->move(origin + QPoint(440, 329));
    form->ShowWindow();
    ASSERT_TRUE(report.report("Datei /home/nutzer/Alarm.dat kann nicht erstellt werden"));
    QWidget* box = reportBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(showsOnScreen(box->frameGeometry()));
    delete box;

    // Over the hidden window: in the middle of its screen.
    form->HideWindow();
    ASSERT_TRUE(report.report("'x' ist kein gültiger Integerwert"));
    box = reportBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(showsOnScreen(box->frameGeometry()));
}

INSTANTIATE_TEST_SUITE_P(Table, OnScreens,
                         ::testing::Values(Case{"Plain", {440, 329}},
                                           // 640 x 480: the Alarm button was off its right.
                                           Case{"Small", {251, 329}},
                                           // 1024 x 768 at a scale of 2 is 512 x 384.
                                           Case{"Laptop", {123, 236}},
                                           // 1280 x 1024 at a scale of 3 is 427 x 341.
                                           Case{"Scale3", {38, 193}},
                                           // 320 x 240: narrower than the window.
                                           Case{"Tiny", {0, 92}}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.screen);
                         });

} // namespace
} // namespace kelvo
