/*
 * Checks the list of controls that snapshotOf() reports for the window, with names, screen
 * rectangles and whether each is shown. The fixture builds a real window on constant readings and
 * an alarm file in a temporary directory. Its helpers take a new snapshot on each call, so a test
 * can change the window and compare the lists before and after.
 */
#include "app/StateWriter.h"
#include "app/WindowWithTray.h"
#include "widgets/report/ErrorReport.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace kelvo {
namespace {

class SteadyReadings : public ReadingsSource {
public:
    std::string freeSysRes() override { return "100 %"; }
    std::string freeUsrRes() override { return "100 %"; }
    std::string freeGdiRes() override { return "100 %"; }
};

using Rect = std::array<int, 4>;
using Names = std::vector<std::string>;

// The places the whole-program tests click on, with the window where it opens.
class ControlPlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        FormSetup setup;
        setup.sysinfo = std::make_unique<SteadyReadings>();
        setup.applicationTitle = QStringLiteral("Pegel-Blick test");
        setup.alarmFilePath = [this] {
            // The path leads into the temporary directory, so a test neither reads nor changes a
            // user's own alarm list.
            return dir.filePath(QStringLiteral("Alarm.dat")).toStdString();
        };
        form = makeWindowWithTray(std::move(setup), report);
    }

    // Looks places up by name and so loses the order of the snapshot; names() keeps it.
    std::map<std::string, Rect> places() const
    {
        std::map<std::string, Rect> found;
        for (const ControlPlace& control : snapshotOf(*form, report).controls)
            found[control.name] = control.rect;
        return found;
    }
    Names names() const
    {
        Names found;
        for (const ControlPlace& control : snapshotOf(*form, report).controls)
            found.push_back(control.name);
        return found;
    }
    Names shown() const
    {
        Names found;
        for (const ControlPlace& control : snapshotOf(*form, report).controls) {
            if (control.shown)
                found.push_back(control.name);
        }
        return found;
    }

    QTemporaryDir dir;
    ErrorReport report{QStringLiteral("Pegel-Blick test")};
    // Declared last and therefore destroyed first, while the report and the directory it was set
    // up with still exist.
    std::unique_ptr<TForm1> form;
};

// The full list in the order of the snapshot, including the list box and its two buttons, which
// are hidden until the editor opens.
const Names windowControls{"MSOfficeCaption1", "LMDLabel1", "SysRes",   "LMDLabel2", "UseRes",
                           "LMDLabel3",        "GDIRes",    "ListBox1", "SBOk",      "SBCancel",
                           "BBAlarm",          "BBOk",      "CloseBox"};

TEST_F(ControlPlaces, EveryControlOnTheScreenWhetherShownOrNot)
{
    EXPECT_EQ(names(), windowControls);
    EXPECT_EQ(shown(), Names{});

    form->ShowWindow();
    // The window at 440, 329; its client area 3 + 19 pixels inside, below the caption.
    const auto at = places();
    // Rectangles are x, y, width and height on the screen. The caption starts 3 pixels inside the
    // window, at 440 + 3 and 329 + 3.
    EXPECT_EQ(at.at("MSOfficeCaption1"), (Rect{443, 332, 383, 18}));
    // Inside the caption the close box sits at 365,2, which leaves 2 pixels free on the right,
    // above and below.
    EXPECT_EQ(at.at("CloseBox"), (Rect{808, 334, 16, 14}));
    EXPECT_EQ(at.at("LMDLabel1"), (Rect{444, 350, 165, 23}));
    EXPECT_EQ(at.at("GDIRes"), (Rect{443, 451, 305, 21}));
    EXPECT_EQ(at.at("SBOk"), (Rect{763, 419, 25, 25}));
    EXPECT_EQ(at.at("BBOk"), (Rect{750, 447, 75, 25}));
    EXPECT_EQ(shown(), (Names{"MSOfficeCaption1", "LMDLabel1", "SysRes", "LMDLabel2", "UseRes",
                              "LMDLabel3", "GDIRes", "BBAlarm", "BBOk", "CloseBox"}));

    form->HideWindow();
    EXPECT_EQ(places(), at) << "a hidden window keeps its places";
    EXPECT_EQ(shown(), Names{});
}

TEST_F(ControlPlaces, TheEditorShowsItsControlsAndTheRowsOfTheList)
{
    // Opens the list editor, which takes the place of the alarm button.
    form->AlarmListe1Click();
    const Names now = shown();
    for (const char* name : {"ListBox1", "SBOk", "SBCancel"})
        EXPECT_NE(std::find(now.begin(), now.end(), name), now.end()) << name;
    EXPECT_EQ(std::find(now.begin(), now.end(), "BBAlarm"), now.end());

    // The default list, 10 to 50: each row inside the list, one below the other.
    const auto at = places();
    const Rect list = at.at("ListBox1");
    // Holds the previous row's rectangle; the first row has none to compare with.
    Rect above{};
    for (int row = 0; row < 5; ++row) {
        const std::string name = "ListBox1.Items[" + std::to_string(row) + "]";
        ASSERT_EQ(at.count(name), 1U) << name;
        const Rect r = at.at(name);
        // The strict comparisons keep each row clear of the list's border: a row as wide as the
        // list itself would fail.
        EXPECT_GT(r[0], list[0]) << name;
        EXPECT_LT(r[0] + r[2], list[0] + list[2]) << name;
        EXPECT_GT(r[1], list[1]) << name;
        EXPECT_LT(r[1] + r[3], list[1] + list[3]) << name;
        if (row > 0) {
            // Rows touch without gap or overlap: each begins where the one above ends.
            EXPECT_EQ(r[1], above[1] + above[3]) << name;
        }
        above = r;
    }
    // The 13 fixed controls plus one entry for each of the five rows.
    EXPECT_EQ(names().size(), windowControls.size() + 5);

    form->SBCancelClick();
    EXPECT_EQ(names(), windowControls) << "no rows while the list is hidden";
}

} // namespace
} // namespace kelvo
