#pragma once

#include "core/ReadingsSource.h"
#include "monitor/AlarmFlags.h"
#include "monitor/RepeatGate.h"
#include "monitor/SamplingTick.h"

#include <QWidget>
#include <functional>
#include <memory>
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
class TrayIcon;

/// What the window is made with.
struct FormSetup {
    std::unique_ptr<ReadingsSource> sysinfo;
    /// Text of the taskbar button.
    QString applicationTitle;
    /// Where the threshold file is, asked anew at each use.
    std::function<std::string()> alarmFilePath;
};

/// The program's one window: three meters, the buttons, the threshold editor,
/// and the components that live as long as it does (tick, tray icon, menu).
class TForm1 : public QWidget, private TickTarget {
    Q_OBJECT

public:
    /// errorReport is the application's; it outlives the window.
    TForm1(FormSetup setup, ErrorReport& errorReport);
    ~TForm1() override;

    // Operations the handlers share.
    void ShowAlarmEditor();
    void HideAlarmEditor();
    void Show();
    void Hide();
    bool Visible() const;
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

    // What the tick and the alarm test keep.
    const kelvo::AlarmFlags* alarmFlags() const { return AlarmFlags.get(); }
    int lastLevel() const { return LastLevel; }
    long long ticks() const { return ticks_; }
    kelvo::TrayIcon& trayIcon() const { return *TrayIcon; }
    QWidget& clientArea() const { return *client_; }

    // Components, named as the window's controls are known.
    QWidget* client_;
    CaptionBar* MSOfficeCaption1;
    SunkenLabel* LMDLabel1;
    SunkenLabel* LMDLabel2;
    SunkenLabel* LMDLabel3;
    ProgressFill* SysRes;
    ProgressFill* UseRes;
    ProgressFill* GDIRes;
    ThresholdListBox* ListBox1;
    QToolButton* SBOk;
    QToolButton* SBCancel;
    QPushButton* BBAlarm;
    QPushButton* BBOk;
    QTimer* Timer1;
    kelvo::TrayIcon* TrayIcon;
    QMenu* PopupMenu1;
    QAction* PegelBlick1;
    QAction* AlarmListe1;
    QAction* N1;
    QAction* Ende1;

signals:
    /// After every tick and every handler, failed or not.
    void handled();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The tick's view of the window.
    void setHint(const std::string& tip) override;
    bool visible() const override { return Visible(); }
    void setMeters(int sys, int usr, int gdi) override;
    void alarmTest(int sys) override;
    void showGauge(int level) override;

    void buildControls();
    void buildMenu();
    /// Load-or-default of the threshold file into the list.
    void loadThresholds();
    void describeForScreenReaders();
    /// Runs a handler; an error it raises goes to the error report and ends it.
    bool guarded(const std::function<void()>& handler);
    /// Enter without Shift, Ctrl or Alt presses the focused button or "&OK";
    /// returns whether the key was taken from target.
    bool enterKey(QObject* target, QKeyEvent* event);

    std::unique_ptr<ReadingsSource> Sysinfo;
    ErrorReport& errorReport_;
    std::function<std::string()> alarmFilePath_;
    std::unique_ptr<kelvo::AlarmFlags> AlarmFlags;
    int LastLevel;
    /// The tip is built here tick after tick, in the same storage.
    std::string tip_;
    RepeatGate tickFailures_;
    long long ticks_ = 0;
};

} // namespace kelvo
