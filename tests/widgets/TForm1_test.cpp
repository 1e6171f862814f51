#include "widgets/controls/CaptionBar.h"
#include "widgets/controls/ProgressFill.h"
#include "widgets/controls/SunkenLabel.h"
#include "widgets/report/ErrorReport.h"
#include "window/FormLayout.h"
#include "window/TForm1.h"
#include "window/ThresholdListBox.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <optional>

namespace kelvo {
namespace {

using Entries = std::vector<std::string>;

// Gives out percentages the test sets, as text such as "45 %", and logs one letter per read so
// that a test can check how often and in which order the pools were asked. With outOfMemory set, a
// read throws before it is logged.
class FakeSource : public ReadingsSource {
public:
    int sys = 100, usr = 100, gdi = 100;
    bool outOfMemory = false;
    std::string reads;
    std::string freeSysRes() override { return read('S', sys); }
    std::string freeUsrRes() override { return read('U', usr); }
    std::string freeGdiRes() override { return read('G', gdi); }

private:
    std::string read(char pool, int value)
    {
        if (outOfMemory)
            throw std::bad_alloc();
        reads += pool;
        return std::to_string(value) + " %";
    }
};

// Takes the alarm's notifications as a desktop would, and notes them.
class FakeNotifier : public AlarmNotifier {
public:
    std::vector<std::string> calls;
    void show(const QString& summary, const QString& body) override
    {
        calls.push_back("show " + summary.toStdString() + ": " + body.toStdString());
    }
    void withdraw() override { calls.push_back("withdraw"); }
};

// Takes what the window shows in the notification area, as the icon would.
class FakeTray : public TrayView {
public:
    // -1 is no gauge level, so a form that never sets a picture cannot pass for one that set level
    // 0.
    int picture = -1;
    std::string hint;
    bool attention = false;
    QMenu* menu = nullptr;
    bool shown = false;
    void setPicture(int level) override { picture = level; }
    void setHint(const std::string& text) override { hint = text; }
    void setAttention(bool on) override { attention = on; }
    void setMenu(QMenu* popup, std::function<bool(const QAction*)>) override { menu = popup; }
    void show() override { shown = true; }
};

// Makes a new window for each test. A test that needs another file at start-up resets the form,
// prepares the path and calls create() again.
class Form1Test : public ::testing::Test {
protected:
    void SetUp() override { create(); }
    void TearDown() override
    {
        // The form goes first, while the report and the directory it works with are still there.
        // Report windows are top-level widgets of their own, so they are deleted separately and do
        // not reach the next test.
        form.reset();
        closeReports();
    }

    // Builds the form with new fakes. Given content is written first, because the form reads the
    // file while it is being constructed; without content the path is left as it is, which in a
    // new directory means no file.
    void create(const QByteArray* fileContent = nullptr)
    {
        if (fileContent != nullptr)
            writeFile(*fileContent);
        auto fake = std::make_unique<FakeSource>();
        // The plain pointer has to be taken before the move into the setup. It is valid as long as
        // this form lives, and the next create() replaces it; the same goes for the tray and the
        // notifier.
        source = fake.get();
        FormSetup setup;
        setup.sysinfo = std::move(fake);
        setup.applicationTitle = QStringLiteral("Pegel-Blick test");
        setup.alarmFilePath = [this] { return path().toStdString(); };
        auto fakeTray = std::make_unique<FakeTray>();
        tray = fakeTray.get();
        setup.tray = std::move(fakeTray);
        auto fakeNotifier = std::make_unique<FakeNotifier>();
        notifier = fakeNotifier.get();
        setup.notifier = std::move(fakeNotifier);
        form = std::make_unique<TForm1>(std::move(setup), report);
    }

    /// A control of the window by its name.
    template <typename Control> Control* control(const char* name) const
    {
        return &controlOf<Control>(*form, name);
    }
    QString path() const { return dir.filePath(QStringLiteral("Alarm.dat")); }
    // Writes without the Text flag, so line ends reach the file exactly as given. The file is
    // closed when the function returns. A failing ASSERT leaves only this function, not the test
    // that called it.
    void writeFile(const QByteArray& bytes)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // Finds the reports by object name among all top-level widgets. Deleting them does not clear
    // the texts the report has collected, so errors() keeps counting across calls.
    static void closeReports()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("ErrorReport"))
                delete widget;
        }
    }
    std::vector<std::string> errors() const { return report.shown(); }
    // Calls the handler directly instead of waiting for a timer, so each call is exactly one tick.
    // The defaults of 50 let a test name only the system reading it cares about.
    void tick(int sys, int usr = 50, int gdi = 50)
    {
        source->sys = sys;
        source->usr = usr;
        source->gdi = gdi;
        form->Timer1Timer();
    }
    void key(QWidget* target, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, k, modifiers);
    }
    // Reads the texts from the model's list, so the result does not depend on what the view has
    // painted or whether the editor is visible.
    Entries entries() const
    {
        return control<ThresholdListBox>("ListBox1")->thresholds().list().texts();
    }
    int count() const { return control<ThresholdListBox>("ListBox1")->thresholds().rowCount(); }
    QModelIndex row(int i) const
    {
        return control<ThresholdListBox>("ListBox1")->thresholds().index(i);
    }
    // Adds the rows to the selection without clearing what is already selected. It goes through
    // the selection model, so neither mouse nor focus is involved.
    void select(std::initializer_list<int> rows)
    {
        for (int i : rows)
            control<ThresholdListBox>("ListBox1")
                ->selectionModel()
                ->select(row(i), QItemSelectionModel::Select);
    }

    QTemporaryDir dir;
    // Declared before the form, and therefore destroyed after it, since the form reports its
    // errors here. The directory above outlives both.
    ErrorReport report{QStringLiteral("Pegel-Blick test")};
    std::unique_ptr<TForm1> form;
    FakeSource* source = nullptr;
    FakeTray* tray = nullptr;
    FakeNotifier* notifier = nullptr;
};

TEST_F(Form1Test, StartsHiddenInDisplayModeWithItsLayout)
{
    EXPECT_FALSE(form->WindowVisible());
    EXPECT_FALSE(form->editorShown());
    EXPECT_EQ(form->size(), QSize(389, 148));
    EXPECT_EQ(form->pos(), QPoint(440, 329));
    EXPECT_EQ(form->clientArea().geometry(), QRect(3, 22, 383, 123));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The rectangles are relative to the client area, not to the window; the parent check in the
    // loop below makes sure of that.
    const std::pair<const char*, QRect> controls[] = {
        {"LMDLabel1", {1, -1, 165, 23}}, {"SysRes", {0, 20, 305, 21}},
        {"LMDLabel2", {1, 39, 144, 23}}, {"UseRes", {0, 60, 305, 21}},
        {"LMDLabel3", {1, 79, 139, 23}}, {"GDIRes", {0, 100, 305, 21}},
        {"ListBox1", {320, 0, 49, 69}},  {"SBOk", {320, 68, 25, 25}},
        {"SBCancel", {344, 68, 25, 25}}, {"BBAlarm", {307, 72, 75, 25}},
        {"BBOk", {307, 96, 75, 25}}};
    for (const auto& [name, rect] : controls) {
        auto* control = form->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->geometry(), rect) << name;
        EXPECT_EQ(control->parentWidget(), &form->clientArea()) << name;
    }
    // isHidden() is asked rather than isVisible(), because the window itself is hidden here:
    // isVisible() would be false for every child, while isHidden() tells which ones would stay
    // away when the window is shown.
    EXPECT_TRUE(control<ThresholdListBox>("ListBox1")->isHidden());
    EXPECT_TRUE(control<QToolButton>("SBOk")->isHidden());
    EXPECT_TRUE(control<QToolButton>("SBCancel")->isHidden());
    EXPECT_FALSE(control<QPushButton>("BBAlarm")->isHidden());
    EXPECT_EQ(control<QToolButton>("SBOk")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(control<QToolButton>("SBCancel")->focusPolicy(), Qt::NoFocus);
    // Start-up wrote the default list and put it into the list.
    EXPECT_EQ(entries(), (Entries{"10", "20", "30", "40", "50"}));
    EXPECT_EQ(fileBytes(), QByteArray("10\r\n20\r\n30\r\n40\r\n50\r\n"));
    EXPECT_TRUE(tray->shown);
    // The picture is there before the first tick, at the full level 10, while the hint stays empty
    // until a tick has brought readings.
    EXPECT_EQ(tray->picture, 10);
    EXPECT_EQ(tray->hint, "");
    EXPECT_EQ(tray->menu, control<QMenu>("PopupMenu1"));
    EXPECT_EQ(control<QMenu>("PopupMenu1")->defaultAction(), control<QAction>("PegelBlick1"));
    QStringList items;
    for (QAction* item : control<QMenu>("PopupMenu1")->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(items, (QStringList{"Pegel-Blick", "Alarm-Liste", "-", "Ende"}));
}

// Sends Tab to whichever child has the focus and compares the next one. focusWidget() of the
// window names its focus child even when the window is not active, so the test does not depend on
// the desktop activating it.
TEST_F(Form1Test, TabMovesThroughOkListAndAlarmOnly)
{
    form->ShowWindow();
    form->ShowAlarmEditor();
    control<QPushButton>("BBOk")->setFocus();
    QWidget* expected[] = {control<ThresholdListBox>("ListBox1"), control<QPushButton>("BBOk"),
                           control<ThresholdListBox>("ListBox1")};
    // In editor mode "&Alarm" is hidden, so the chain is OK, list, OK, ...
    for (QWidget* next : expected) {
        key(form->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(form->focusWidget(), next);
    }
    // Leaving the editor hides the list and brings the Alarm button back, so Tab from OK now lands
    // on the button.
    form->HideAlarmEditor();
    control<QPushButton>("BBOk")->setFocus();
    key(control<QPushButton>("BBOk"), Qt::Key_Tab);
    EXPECT_EQ(form->focusWidget(), control<QPushButton>("BBAlarm"));
}

TEST_F(Form1Test, HiddenTickRunsTheAlarmCheckAndLeavesTheMeters)
{
    tick(45, 79, 91);
    // Two rounds in the order S, U, G are all the reads since the window was made, construction
    // included.
    EXPECT_EQ(source->reads, "SUGSUG");
    EXPECT_TRUE(form->WindowVisible()) << "45 is below the threshold 50";
    // A set flag stands for a threshold that has raised its alarm, named by its tens: 50 gives
    // decade 5. Decade 4 is not set, as 45 is not below 40.
    EXPECT_EQ(form->alarmFlags()->setDecades(), std::vector<int>{5});
    // The tick began with the window hidden, so it raised the window but did not feed the meters.
    // They follow from the next tick on.
    EXPECT_EQ(control<ProgressFill>("SysRes")->userValue(), 0);
    EXPECT_EQ(tray->hint, "Sys:45 % User:79 % GDI:91 %");
    // 45 % falls into the tens step 4, and the picture gets the same number.
    EXPECT_EQ(form->lastLevel(), 4);
    EXPECT_EQ(tray->picture, 4);

    // Shown: the meters follow and no alarm check runs.
    tick(5, 6, 7);
    EXPECT_EQ(control<ProgressFill>("SysRes")->userValue(), 5);
    EXPECT_EQ(control<ProgressFill>("UseRes")->userValue(), 6);
    EXPECT_EQ(control<ProgressFill>("GDIRes")->userValue(), 7);
    EXPECT_EQ(form->alarmFlags()->setDecades(), std::vector<int>{5});

    // Hidden again while still below 50: only the lower thresholds raise it.
    form->BBOkClick();
    // The flag of 50 is still set and 45 is not below 40, so nothing new is crossed and the window
    // stays hidden. The meter keeps the 5 from the last shown tick.
    tick(45);
    EXPECT_FALSE(form->WindowVisible());
    EXPECT_EQ(control<ProgressFill>("SysRes")->userValue(), 5);
    EXPECT_EQ(form->ticks(), 3);
}

TEST_F(Form1Test, AnAlarmAsksForAttentionAndNotifiesOnceUntilTheReadingIsBack)
{
    using Calls = std::vector<std::string>;
    const std::string summary = "show Pegel-Blick: System-Ressourcen knapp: ";
    // 60 lies above every default threshold, so this hidden tick must leave the icon quiet; it is
    // the baseline for the fall to 45.
    tick(60);
    EXPECT_FALSE(tray->attention);
    tick(45);
    EXPECT_TRUE(form->WindowVisible());
    EXPECT_TRUE(tray->attention);
    EXPECT_EQ(notifier->calls, Calls{summary + "Nur noch 45 % frei (Alarmschwelle 50 %)"});

    // Shown, no alarm check: nothing more, whatever the reading.
    tick(38);
    tick(60);
    EXPECT_EQ(notifier->calls.size(), 1u);

    // Hidden with the flag of 50 still set: the fall below 40 replaces it.
    form->BBOkClick();
    tick(38);
    EXPECT_TRUE(form->WindowVisible());
    EXPECT_EQ(notifier->calls, (Calls{summary + "Nur noch 45 % frei (Alarmschwelle 50 %)",
                                      summary + "Nur noch 38 % frei (Alarmschwelle 40 %)"}));

    // Back above every threshold in a hidden tick: withdrawn, once.
    form->BBOkClick();
    // The first tick withdraws and the second finds nothing left to withdraw, so the calls are two
    // notifications and one withdrawal.
    tick(60);
    tick(60);
    EXPECT_FALSE(tray->attention);
    EXPECT_EQ(notifier->calls.size(), 3u);
    EXPECT_EQ(notifier->calls.back(), "withdraw");
}

TEST_F(Form1Test, TheChosenNotificationBringsTheWindowUpAndItGoesByItself)
{
    tick(45);
    // The alarm has just raised the window, so it is hidden again first; otherwise the choice
    // below could not be seen to bring it up.
    form->BBOkClick();
    int handled = 0;
    QObject::connect(form.get(), &TForm1::handled, [&] { ++handled; });
    emit notifier->chosen(QString());
    EXPECT_TRUE(form->WindowVisible());
    EXPECT_FALSE(form->editorShown());
    EXPECT_EQ(handled, 1) << "the state line is written after it";

    // The desktop closed it after the choice: a further fall sends a new one,
    // and there is none to withdraw when the reading is back.
    emit notifier->gone();
    form->BBOkClick();
    tick(35);
    form->BBOkClick();
    tick(60);
    // The three calls are the notification at 45, the one at 35 for the threshold 40, and one
    // withdrawal at 60.
    EXPECT_EQ(notifier->calls.size(), 3u);
    EXPECT_EQ(notifier->calls.back(), "withdraw");
}

TEST_F(Form1Test, MinimisedCountsAsShownAndEveryShowBringsItBackToNormal)
{
    // Three ways of showing the window, run through the same steps. They are functions so that
    // each acts only after the window has been minimised and hidden again.
    const std::pair<const char*, std::function<void()>> shows[] = {
        {"alarm", [this] { tick(45); }},
        {"Pegel-Blick", [this] { form->PegelBlick1Click(); }},
        {"Alarm-Liste", [this] { form->AlarmListe1Click(); }},
    };
    for (const auto& [way, show] : shows) {
        tick(60); // hidden: clears the flag of an alarm before
        form->ShowWindow();
        form->setWindowState(Qt::WindowMinimized);
        // 45 would set the flag of 50 in a hidden tick. That the flags stay empty while the meter
        // takes 47 shows that a minimised window is treated as shown.
        tick(45, 46, 47);
        EXPECT_TRUE(form->WindowVisible()) << way;
        EXPECT_EQ(control<ProgressFill>("GDIRes")->userValue(), 47)
            << "minimised, the meters are fed";
        EXPECT_TRUE(form->alarmFlags()->setDecades().empty()) << "and no alarm check runs";
        // The menu entry switches between shown and hidden. Because minimised counts as shown,
        // this click hides the window instead of restoring it.
        form->PegelBlick1Click();
        ASSERT_FALSE(form->WindowVisible());
        tick(60); // arms the threshold 50
        show();
        EXPECT_TRUE(form->WindowVisible()) << way;
        EXPECT_FALSE(form->isMinimized()) << way;
        // Hides the window again, since the next round begins with a tick that must run hidden to
        // clear the flag the alarm case leaves behind.
        form->BBOkClick();
    }

    // Straight from the minimised window, without a Hide in between.
    form->ShowWindow();
    form->setWindowState(Qt::WindowMinimized);
    form->AlarmListe1Click();
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->editorShown());
}

TEST_F(Form1Test, OkAndCloseHideInDisplayModeWithoutSaving)
{
    form->AlarmListe1Click();
    ASSERT_TRUE(form->WindowVisible());
    ASSERT_TRUE(form->editorShown());
    EXPECT_EQ(form->focusWidget(), control<ThresholdListBox>("ListBox1"));
    // The new 70 stays in the list in memory after OK, but the file keeps its five entries: only
    // the editor's own confirm button writes.
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_7);
    control<QPushButton>("BBOk")->click();
    EXPECT_FALSE(form->WindowVisible());
    EXPECT_FALSE(form->editorShown());
    EXPECT_EQ(entries(), (Entries{"10", "20", "30", "40", "50", "70"}));
    EXPECT_EQ(fileBytes(), QByteArray("10\r\n20\r\n30\r\n40\r\n50\r\n"));

    form->AlarmListe1Click();
    // close() returns false when the widget refuses the close event, so hiding must come from the
    // form's handling of it, not from Qt closing the window.
    EXPECT_FALSE(form->close()) << "closing is refused, the window only hides";
    EXPECT_FALSE(form->WindowVisible());
    EXPECT_FALSE(form->editorShown());
    form->ShowWindow();
    EXPECT_FALSE(form->editorShown()) << "the window comes back in display mode";
}

TEST_F(Form1Test, EnterPressesTheFocusedButtonOrElseOk)
{
    form->AlarmListe1Click();
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_Escape);
    EXPECT_TRUE(form->WindowVisible()) << "Escape does nothing";
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_Return);
    EXPECT_FALSE(form->WindowVisible()) << "Enter in the list presses OK";
    EXPECT_FALSE(form->editorShown());

    // The same key now depends on the focus: with the Alarm button focused, Enter opens the editor
    // instead of hiding the window through OK.
    form->ShowWindow();
    EXPECT_EQ(form->focusWidget(), control<QPushButton>("BBOk")) << "OK has the focus after a Show";
    control<QPushButton>("BBAlarm")->setFocus();
    key(control<QPushButton>("BBAlarm"), Qt::Key_Return);
    EXPECT_TRUE(form->WindowVisible());
    EXPECT_TRUE(form->editorShown()) << "Enter on the focused Alarm button presses it";
}

// Tries 18 combinations: three focused controls, both Enter keys and three modifiers. A press that
// got through would hide the window from OK or the list, or open the editor from the Alarm button,
// so the two checks after the key cover each case.
TEST_F(Form1Test, EnterWithShiftCtrlOrAltPressesNothing)
{
    const std::pair<const char*, bool> focusedControls[] = {
        {"BBOk", false}, {"BBAlarm", false}, {"ListBox1", true}};
    const std::pair<const char*, Qt::KeyboardModifier> modifiers[] = {
        {"Shift", Qt::ShiftModifier}, {"Ctrl", Qt::ControlModifier}, {"Alt", Qt::AltModifier}};
    for (const auto& [name, editor] : focusedControls) {
        for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
            for (const auto& [held, modifier] : modifiers) {
                form->ShowWindow();
                if (editor)
                    form->ShowAlarmEditor();
                auto* control = form->findChild<QWidget*>(QString::fromLatin1(name));
                control->setFocus();
                key(control, enter, modifier);
                EXPECT_TRUE(form->WindowVisible()) << held << "+Enter on " << name;
                EXPECT_EQ(form->editorShown(), editor) << held << "+Enter on " << name;
                // Hides the window and leaves the editor, so every combination starts from the
                // same state.
                form->BBOkClick();
            }
        }
    }
}

TEST_F(Form1Test, DigitKeysAddTheirTenfoldOnce)
{
    form->AlarmListe1Click();
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_3); // 30 is there
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_9);
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_9);
    // 0, a letter and a digit from the keypad add nothing: neither "0" nor "60" appears in the
    // expected list. The second 9 finds 90 already there.
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_0);
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_X);
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_6, Qt::KeypadModifier);
    EXPECT_EQ(entries(), (Entries{"10", "20", "30", "40", "50", "90"}));

    // Starting from an empty list shows that the first entry does not need others to be compared
    // with.
    control<ThresholdListBox>("ListBox1")->thresholds().assign({});
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_1);
    EXPECT_EQ(entries(), (Entries{"10"}));
}

TEST_F(Form1Test, DeleteRemovesEverySelectedEntry)
{
    form->AlarmListe1Click();
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_Delete);
    EXPECT_EQ(count(), 5) << "nothing selected, nothing removed";
    // Rows 1, 3 and 4 hold 20, 40 and 50. They are not adjacent, so removing them must not be
    // thrown off by rows moving up.
    select({1, 3, 4});
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_Delete);
    EXPECT_EQ(entries(), (Entries{"10", "30"}));
    control<ThresholdListBox>("ListBox1")->selectAll();
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_Delete);
    EXPECT_EQ(count(), 0);
    form->SBOkClick();
    EXPECT_EQ(fileBytes(), QByteArray());
}

TEST_F(Form1Test, ShiftAndCtrlSelectSeveralEntries)
{
    form->AlarmListe1Click();
    auto* list = control<ThresholdListBox>("ListBox1");
    // Mouse events of an item view arrive at its viewport, and visualRect() is in the same
    // coordinates. The click takes row 0, Shift extends to rows 0 to 2 and Ctrl adds row 4, which
    // leaves only 40.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row(0)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      list->visualRect(row(2)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(row(4)).center());
    key(list, Qt::Key_Delete);
    EXPECT_EQ(entries(), (Entries{"40"}));
}

TEST_F(Form1Test, ConfirmSavesAndCancelRestoresTheFile)
{
    form->AlarmListe1Click();
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_8);
    control<QToolButton>("SBOk")->click();
    EXPECT_FALSE(form->editorShown());
    EXPECT_TRUE(form->WindowVisible());
    EXPECT_EQ(fileBytes(), QByteArray("10\r\n20\r\n30\r\n40\r\n50\r\n80\r\n"));

    form->AlarmListe1Click();
    control<ThresholdListBox>("ListBox1")->selectAll();
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_Delete);
    // Cancel reads the file again instead of undoing steps, so 80, saved in the round before,
    // comes back as well.
    control<QToolButton>("SBCancel")->click();
    EXPECT_FALSE(form->editorShown());
    EXPECT_EQ(entries(), (Entries{"10", "20", "30", "40", "50", "80"}));

    // A file deleted meanwhile: cancel brings back the default list and writes it.
    QFile::remove(path());
    form->AlarmListe1Click();
    control<QToolButton>("SBCancel")->click();
    EXPECT_EQ(entries(), (Entries{"10", "20", "30", "40", "50"}));
    // Five entries of two digits, each with a carriage return and a line feed, make 5 * 4 = 20
    // bytes.
    EXPECT_EQ(fileBytes().size(), 20);
    EXPECT_TRUE(errors().empty());
}

TEST_F(Form1Test, FailedSaveReportsAndKeepsTheEditorOpen)
{
    QFile::remove(path());
    // A directory under the file's name makes opening it for writing fail, whatever rights the
    // user running the test has.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Alarm.dat")));
    form->AlarmListe1Click();
    control<QToolButton>("SBOk")->click();
    EXPECT_TRUE(form->editorShown());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Datei " + path().toStdString() + " kann nicht erstellt werden.");
}

TEST_F(Form1Test, BuiltInEntriesStayWhenTheFileCannotBeRead)
{
    // The fixture has already made a window and its file. Both have to go before the directory can
    // take the name and a new start-up can meet it.
    form.reset();
    QFile::remove(path());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Alarm.dat")));
    create();
    // A directory counts as no file: the defaults are put in, and writing them fails.
    EXPECT_EQ(entries(), (Entries{"10", "20", "30", "40", "50"}));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("kann nicht erstellt werden."), std::string::npos);
}

TEST_F(Form1Test, NonNumberEntryFailsDigitKeysAndTicksReportedOnce)
{
    form.reset();
    // The empty line in the middle becomes an entry of its own and sorts first. It cannot be
    // converted to a number, which is what the rest of the test relies on.
    const QByteArray content("50\r\n\r\n20\r\n");
    create(&content);
    EXPECT_EQ(entries(), (Entries{"", "20", "50"}));

    form->AlarmListe1Click();
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_4);
    EXPECT_EQ(count(), 3) << "nothing added";
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "'' ist kein gültiger Integerwert.");
    closeReports();

    // Hides the window, as only hidden ticks compare the reading with the entries and so run into
    // the bad one.
    form->BBOkClick();
    for (int i = 0; i < 100; ++i)
        tick(60);
    // One report from the digit key and one for all 100 ticks. The failing ticks are still
    // counted, but the level stays at 10 although 60 would give 6.
    EXPECT_EQ(errors().size(), 2u) << "a hidden tick failing every second is reported once";
    EXPECT_EQ(form->ticks(), 100);
    EXPECT_EQ(form->lastLevel(), 10) << "the failing tick skips the gauge step";
    closeReports();

    // Fixed, one good tick, then failing again: reported again.
    control<ThresholdListBox>("ListBox1")->thresholds().assign({"20"});
    // A tick that succeeds ends the silence, so the next failure counts as new and brings the
    // third report.
    tick(60);
    control<ThresholdListBox>("ListBox1")->thresholds().assign({"x"});
    tick(60);
    EXPECT_EQ(errors().size(), 3u);
    EXPECT_EQ(errors()[2], "'x' ist kein gültiger Integerwert.");
}

TEST_F(Form1Test, MemoryRunningOutIsReportedInGerman)
{
    // The first read throws std::bad_alloc inside the timer handler. The handler must catch it and
    // turn it into a report, or it would end the test.
    source->outOfMemory = true;
    form->Timer1Timer();
    EXPECT_EQ(errors(), std::vector<std::string>{"Zu wenig Arbeitsspeicher."});
}

TEST_F(Form1Test, TrayMenuShowsHidesAndOpensTheEditor)
{
    control<QAction>("PegelBlick1")->trigger();
    EXPECT_TRUE(form->WindowVisible());
    EXPECT_FALSE(form->editorShown());
    control<QAction>("AlarmListe1")->trigger();
    EXPECT_TRUE(form->editorShown());
    // Moves the focus off the list first, so that the second choice of the menu entry has
    // something to put back while the editor stays open.
    control<QPushButton>("BBOk")->setFocus();
    control<QAction>("AlarmListe1")->trigger();
    EXPECT_EQ(form->focusWidget(), control<ThresholdListBox>("ListBox1"))
        << "only the focus goes back";
    key(control<ThresholdListBox>("ListBox1"), Qt::Key_2);
    control<QAction>("PegelBlick1")->trigger();
    EXPECT_FALSE(form->WindowVisible());
    EXPECT_FALSE(form->editorShown());
    EXPECT_EQ(count(), 5) << "20 was there already";
    EXPECT_EQ(fileBytes().size(), 20);
}

TEST_F(Form1Test, ScreenReadersGetRolesNamesAndDescriptions)
{
    // One row per control. described says whether a description must be present; its wording is
    // not compared, only whether it is empty.
    struct Expected {
        QWidget* control;
        QAccessible::Role role;
        const char* name;
        bool described;
    };
    const Expected controls[] = {
        {form.get(), QAccessible::Dialog, "QUORVEL - Pegel-Blick", false},
        {control<CaptionBar>("MSOfficeCaption1"), QAccessible::TitleBar, "QUORVEL - Pegel-Blick",
         false},
        {control<SunkenLabel>("LMDLabel1"), QAccessible::StaticText, "System-Ressourcen", false},
        {control<ProgressFill>("SysRes"), QAccessible::ProgressBar, "System-Ressourcen", false},
        {control<SunkenLabel>("LMDLabel2"), QAccessible::StaticText, "User-Ressourcen", false},
        {control<ProgressFill>("UseRes"), QAccessible::ProgressBar, "User-Ressourcen", false},
        {control<SunkenLabel>("LMDLabel3"), QAccessible::StaticText, "GDI-Ressourcen", false},
        {control<ProgressFill>("GDIRes"), QAccessible::ProgressBar, "GDI-Ressourcen", false},
        {control<ThresholdListBox>("ListBox1"), QAccessible::List, "Alarmschwellen", true},
        {control<QToolButton>("SBOk"), QAccessible::Button, "Speichern", true},
        {control<QToolButton>("SBCancel"), QAccessible::Button, "Verwerfen", true},
        {control<QPushButton>("BBAlarm"), QAccessible::Button, "Alarm", true},
        {control<QPushButton>("BBOk"), QAccessible::Button, "OK", true},
    };
    for (const Expected& expected : controls) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(expected.control);
        ASSERT_NE(control, nullptr) << expected.name;
        EXPECT_EQ(control->role(), expected.role) << expected.name;
        EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(expected.name));
        EXPECT_EQ(control->text(QAccessible::Description).isEmpty(), !expected.described)
            << expected.name;
    }
    // The meters are fed only while the window is shown, so it has to be shown before the tick for
    // the value 46 to arrive.
    form->ShowWindow();
    tick(45, 46, 47);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(control<ProgressFill>("UseRes"))
                  ->valueInterface()
                  ->currentValue(),
              QVariant(46));
}

/// Asks for the window's interface when its title is set, as Qt does from 6.8
/// on (and keeps what it got then).
class AskAtTitle : public QObject {
public:
    std::optional<QAccessible::Role> role;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Keeps only the first answer, as role is empty just until then. The cast passes over
        // title changes of other widgets, since a filter on the application sees the events of all
        // objects.
        if (event->type() == QEvent::WindowTitleChange && !role &&
            qobject_cast<TForm1*>(watched) != nullptr)
            role = QAccessible::queryAccessibleInterface(watched)->role();
        return false;
    }
};

// The first window of the test program: an earlier one would have made its
// screen reader view already.
class Form1AskedAtTitleTest : public Form1Test {
protected:
    void SetUp() override
    {
        // The filter has to be in place before create(), because the form sets its title while
        // being constructed. It is taken off at once, so later events do not pass through it.
        qApp->installEventFilter(&probe);
        create();
        qApp->removeEventFilter(&probe);
    }

    AskAtTitle probe;
};

TEST_F(Form1AskedAtTitleTest, ScreenReadersGetTheDialogFromTheStart)
{
    // An empty role means that no title change of the form was seen, which must stop the test
    // before the value is read.
    ASSERT_TRUE(probe.role.has_value()) << "the title was never set";
    EXPECT_EQ(*probe.role, QAccessible::Dialog);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.get())->role(), QAccessible::Dialog);
}

TEST_F(Form1Test, SortsEntriesInCharacterOrderKeepingDuplicates)
{
    form.reset();
    const QByteArray content("20\n100\n\n20\n-5\n");
    create(&content);
    // Compared as text, not as numbers: "-" comes before "1", and "100" before "20" because "1"
    // comes before "2". The empty text is first and both 20s stay. Bare line feeds are accepted as
    // line ends.
    EXPECT_EQ(entries(), (Entries{"", "-5", "100", "20", "20"}));
    ASSERT_EQ(count(), 5);
    EXPECT_EQ(row(2).data().toString(), QStringLiteral("100"));
}

} // namespace
} // namespace kelvo
