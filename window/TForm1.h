#pragma once

#include "core/ReadingsSource.h"
#include "monitor/AlarmFlags.h"
#include "monitor/AlarmNotice.h"
#include "monitor/RepeatGate.h"
#include "monitor/SamplingTick.h"
#include "window/AlarmNotifier.h"
#include "window/TrayView.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QAction;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;

namespace kelvo {

class CaptionBar;
class ErrorReport;
class ProgressFill;
class SunkenLabel;
class ThresholdListBox;

/// What the window is made with.
struct FormSetup {
    std::unique_ptr<ReadingsSource> sysinfo;
    /// The icon in the notification area: the window gives it the gauge
    /// picture, the tip, the alarm's attention and the menu, and shows it at once.
    std::unique_ptr<TrayView> tray;
    /// Text of the taskbar button.
    QString applicationTitle;
    /// Where the threshold file is, asked anew at each use.
    std::function<std::string()> alarmFilePath;
    /// Where the window cannot stay on top: the notification that tells of an
    /// alarm until the reading is back. None elsewhere.
    std::unique_ptr<AlarmNotifier> notifier;
};

/// The program's one window: three meters, the buttons, the threshold editor,
/// and the components that live as long as it does (tick, menu).
class TForm1 : public QWidget, private TickTarget {
    Q_OBJECT

public:
    /// errorReport is the application's; it outlives the window.
    TForm1(FormSetup setup, ErrorReport& errorReport);
    ~TForm1() override;

    // Operations the handlers share. Named apart from QWidget's show() and
    // hide(): showing also brings the window to the front.
    void ShowAlarmEditor();
    void HideAlarmEditor();
    void ShowWindow();
    void HideWindow();
    bool WindowVisible() const;
    bool editorShown() const;

    // Handlers.
    void FormCreate();
    void Timer1Timer();
    void BBOkClick();
    void BBAlarmClick();
    void ListBox1KeyDown(int key);
    void SBOkClick();
    void SBCancelClick();
    void PegelBlick1Click();
    void AlarmListe1Click();
    void Ende1Click();
    /// Shows the window and brings it to the front, never hiding it (unlike
    /// "Pegel-Blick"): asked for from outside the window, by another start of
    /// the program, the alarm's notification, or where no tray shows the icon.
    /// activationToken (xdg-activation), where the desktop handed one over, lets
    /// the window take the focus on Wayland.
    void BringToFront(const QString& activationToken = {});
    /// How the hidden window comes back while no tray keeps the program, told by
    /// "&OK" and the caption as their tips and to screen readers; empty where a
    /// tray keeps it.
    void setWayBackHint(const QString& hint);

    // What the tick and the alarm check keep.
    const AlarmFlags* alarmFlags() const { return AlarmFlags_.get(); }
    int lastLevel() const { return LastLevel_; }
    long long ticks() const { return ticks_; }
    /// Whether the window is shown but may lie under other windows: where it
    /// cannot stay on top, whenever another window has the focus.
    bool buried() const;
    /// Buried, as far as a menu entry goes: a window in front when the tray's
    /// menu opened counts as in front while the menu has the keyboard.
    bool buriedAtMenu() const;
    /// The area the controls are laid out in; the controls themselves are found
    /// by their object names (BBOk, ListBox1, ...).
    QWidget& clientArea() const { return *client_; }

signals:
    /// After every tick and every handler, failed or not.
    void handled();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The tick's view of the window.
    void setHint(const std::string& tip) override;
    bool visible() const override { return WindowVisible(); }
    void setMeters(int sys, int usr, int gdi) override;
    void alarmCheck(int sys) override;
    void showGauge(int level) override;

    void buildControls();
    void buildMenu();
    /// Keeps the whole window on the free area of its screen, where it places
    /// itself: at its place if it fits there, else moved just enough.
    void keepOnScreen();
    void watchScreens();
    /// After each tick: the tray's attention and the notification follow the
    /// alarm flags and the alarms of the tick.
    void tellOfAlarms();
    /// Whether an alarm lasts: any alarm flag is set.
    bool alarmed() const;
    /// Load-or-default of the threshold file into the list.
    void loadThresholds();
    void describeForScreenReaders();
    /// Runs a handler; an error it raises goes to the error report and ends it.
    bool guarded(const std::function<void()>& handler);
    /// Enter without Shift, Ctrl or Alt presses the focused button or "&OK";
    /// returns whether the key was taken from target.
    bool enterKey(QObject* target, QKeyEvent* event);

    // Components, named as the window's controls are known.
    QWidget* client_;
    CaptionBar* MSOfficeCaption1_;
    SunkenLabel* LMDLabel1_;
    SunkenLabel* LMDLabel2_;
    SunkenLabel* LMDLabel3_;
    ProgressFill* SysRes_;
    ProgressFill* UseRes_;
    ProgressFill* GDIRes_;
    ThresholdListBox* ListBox1_;
    QToolButton* SBOk_;
    QToolButton* SBCancel_;
    QPushButton* BBAlarm_;
    QPushButton* BBOk_;
    QTimer* Timer1_;
    QMenu* PopupMenu1_;
    QAction* PegelBlick1_;
    QAction* AlarmListe1_;
    QAction* N1_;
    QAction* Ende1_;

    std::unique_ptr<ReadingsSource> Sysinfo_;
    std::unique_ptr<TrayView> tray_;
    ErrorReport& errorReport_;
    std::function<std::string()> alarmFilePath_;
    std::unique_ptr<AlarmFlags> AlarmFlags_;
    std::unique_ptr<AlarmNotifier> notifier_;
    AlarmNotice notice_;
    int LastLevel_;
    /// The tip is built here tick after tick, in the same storage.
    std::string tip_;
    RepeatGate tickFailures_;
    long long ticks_ = 0;
    /// Whether the window has been on the screen since it was last shown.
    bool exposedSinceShown_ = false;
    /// Whether the window was active when the tray's menu last opened; cleared
    /// once it is active again or the choice of "Pegel-Blick" has used it.
    bool activeAtMenu_ = false;
};

/// One of the window's controls by the name it is known by ("BBOk", "ListBox1",
/// "SysRes", ...): the names are what the state line and the tests rely on.
template <typename Control = QWidget> Control& controlOf(const TForm1& form, const char* name)
{
    auto* control = form.findChild<Control*>(QLatin1String(name));
    if (control == nullptr)
        throw std::logic_error(std::string("no control named ") + name);
    return *control;
}

} // namespace kelvo
