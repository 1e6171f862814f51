#include "window/TForm1.h"

#include "alarmlist/AlarmListStore.h"
#include "core/ErrorText.h"
#include "core/ScreenFit.h"
#include "monitor/AlarmCheck.h"
#include "monitor/Level.h"
#include "widgets/controls/ButtonGlyph.h"
#include "widgets/controls/CaptionBar.h"
#include "widgets/controls/Fonts.h"
#include "widgets/controls/ProgressFill.h"
#include "widgets/controls/SunkenLabel.h"
#include "widgets/report/ErrorReport.h"
#include "window/FormLayout.h"
#include "window/ThresholdListBox.h"
#include "window/VirtualKey.h"
#include "window/WindowLog.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <qdrawutil.h>

namespace kelvo {

namespace {

// The window is a dialog to screen readers, as it is to the eye (a fixed dialog
// frame): they read out a dialog's texts when it comes up, as on an alarm.
QAccessibleInterface* formInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("kelvo::TForm1"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    return nullptr;
}

// A Wayland compositor places the windows itself, keeps none on top and brings
// no window to the front at the window's own request; a window mapped anew
// comes up in front of the others and gets the focus.
bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

ScreenRect screenRect(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QString okDescription()
{
    return QStringLiteral("Fenster ausblenden; Pegel-Blick läuft im Infobereich weiter");
}

template <typename Widget> Widget* place(Widget* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

} // namespace

TForm1::TForm1(FormSetup setup, ErrorReport& errorReport)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Sysinfo_(std::move(setup.sysinfo)), tray_(std::move(setup.tray)), errorReport_(errorReport),
      alarmFilePath_(std::move(setup.alarmFilePath)), notifier_(std::move(setup.notifier)),
      LastLevel_(startLevel)
{
    // Before anything of the window's can ask for its interface: Qt keeps the
    // first one it made (from Qt 6.8 on, at setWindowTitle already).
    static const bool installed = (QAccessible::installFactory(formInterface), true);
    (void)installed;
    setObjectName(QStringLiteral("Form1"));
    errorReport_.keepAbove(this);
    setWindowTitle(setup.applicationTitle);
    setFont(msSansSerif(textPixelSize, false));
    setFixedSize(layout::windowSize);
    move(layout::windowPosition);
    setAutoFillBackground(true);

    buildControls();
    buildMenu();
    describeForScreenReaders();
    watchScreens();

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    Timer1_->setInterval(1000);
    connect(Timer1_, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1_->start();

    // Only Qt's Wayland platform can use a tray's activation token.
    tray_->setMenu(PopupMenu1_, [this](const QAction* entry) {
        return onWayland() && (entry == AlarmListe1_ ||
                               (entry == PegelBlick1_ && (!WindowVisible() || buriedAtMenu())));
    });
    tray_->setPicture(startLevel);
    tray_->show();

    if (notifier_) {
        connect(notifier_.get(), &AlarmNotifier::chosen, this,
                [this](const QString& token) { BringToFront(token); });
        connect(notifier_.get(), &AlarmNotifier::gone, this, [this] { notice_.gone(); });
    }

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildControls()
{
    MSOfficeCaption1_ = place(
        new CaptionBar(QStringLiteral("QUORVEL -"), QString(), QStringLiteral("Pegel-Blick"), this),
        "MSOfficeCaption1", layout::captionBar);
    connect(MSOfficeCaption1_, &CaptionBar::closeClicked, this, &QWidget::close);

    client_ = place(new QWidget(this), "ClientArea", layout::clientArea);

    LMDLabel1_ = place(new SunkenLabel(QStringLiteral("System-Ressourcen"), client_), "LMDLabel1",
                       layout::lmdLabel1);
    SysRes_ = place(new ProgressFill(client_), "SysRes", layout::sysRes);
    LMDLabel2_ = place(new SunkenLabel(QStringLiteral("User-Ressourcen"), client_), "LMDLabel2",
                       layout::lmdLabel2);
    UseRes_ = place(new ProgressFill(client_), "UseRes", layout::useRes);
    LMDLabel3_ = place(new SunkenLabel(QStringLiteral("GDI-Ressourcen"), client_), "LMDLabel3",
                       layout::lmdLabel3);
    GDIRes_ = place(new ProgressFill(client_), "GDIRes", layout::gdiRes);

    ListBox1_ = place(new ThresholdListBox(client_), "ListBox1", layout::listBox1);
    ListBox1_->thresholds().assign({"10", "20", "30", "40", "50", "60", "70", "80", "90"});
    ListBox1_->setKeyDownHandler(
        [this](int key) { return guarded([&] { ListBox1KeyDown(key); }); });
    ListBox1_->hide();

    SBOk_ = place(new QToolButton(client_), "SBOk", layout::sbOk);
    SBOk_->setIcon(buttonGlyph(QStringLiteral(":/sbok.xpm")));
    SBCancel_ = place(new QToolButton(client_), "SBCancel", layout::sbCancel);
    SBCancel_->setIcon(buttonGlyph(QStringLiteral(":/sbcancel.xpm")));
    for (QToolButton* speedButton : {SBOk_, SBCancel_}) {
        speedButton->setFocusPolicy(Qt::NoFocus);
        speedButton->hide();
    }
    connect(SBOk_, &QToolButton::clicked, this, [this] { guarded([this] { SBOkClick(); }); });
    connect(SBCancel_, &QToolButton::clicked, this,
            [this] { guarded([this] { SBCancelClick(); }); });

    BBAlarm_ =
        place(new QPushButton(QStringLiteral("&Alarm"), client_), "BBAlarm", layout::bbAlarm);
    BBAlarm_->setIcon(buttonGlyph(QStringLiteral(":/bbalarm.xpm")));
    BBOk_ = place(new QPushButton(QStringLiteral("&OK"), client_), "BBOk", layout::bbOk);
    BBOk_->setIcon(buttonGlyph(QStringLiteral(":/bbok.xpm")));
    BBOk_->setDefault(true);
    connect(BBAlarm_, &QPushButton::clicked, this, [this] { guarded([this] { BBAlarmClick(); }); });
    connect(BBOk_, &QPushButton::clicked, this, [this] { guarded([this] { BBOkClick(); }); });

    // Only the two buttons and the list take the keyboard, in this order.
    for (QWidget* control : {static_cast<QWidget*>(LMDLabel1_), static_cast<QWidget*>(LMDLabel2_),
                             static_cast<QWidget*>(LMDLabel3_), static_cast<QWidget*>(SysRes_),
                             static_cast<QWidget*>(UseRes_), static_cast<QWidget*>(GDIRes_),
                             static_cast<QWidget*>(MSOfficeCaption1_)})
        control->setFocusPolicy(Qt::NoFocus);
    BBOk_->setFocusPolicy(Qt::StrongFocus);
    BBAlarm_->setFocusPolicy(Qt::StrongFocus);
    ListBox1_->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(BBOk_, ListBox1_);
    setTabOrder(ListBox1_, BBAlarm_);
    for (QWidget* control : {static_cast<QWidget*>(BBOk_), static_cast<QWidget*>(ListBox1_),
                             static_cast<QWidget*>(BBAlarm_)})
        control->installEventFilter(this);
}

void TForm1::describeForScreenReaders()
{
    // Names and descriptions only a screen reader gives; nothing on screen changes.
    setAccessibleName(MSOfficeCaption1_->caption());
    SysRes_->setAccessibleName(LMDLabel1_->text());
    UseRes_->setAccessibleName(LMDLabel2_->text());
    GDIRes_->setAccessibleName(LMDLabel3_->text());
    BBOk_->setAccessibleDescription(okDescription());
    BBAlarm_->setAccessibleDescription(QStringLiteral("Alarmschwellen bearbeiten"));
    ListBox1_->setAccessibleName(QStringLiteral("Alarmschwellen"));
    ListBox1_->setAccessibleDescription(
        QStringLiteral("Ziffern 1 bis 9 fügen die Schwellen 10 bis 90 hinzu, Entf entfernt "
                       "die markierten"));
    SBOk_->setAccessibleName(QStringLiteral("Speichern"));
    SBOk_->setAccessibleDescription(
        QStringLiteral("Alarmschwellen in Alarm.dat speichern und die Liste schließen"));
    SBCancel_->setAccessibleName(QStringLiteral("Verwerfen"));
    SBCancel_->setAccessibleDescription(QStringLiteral(
        "Änderungen verwerfen, Alarmschwellen aus Alarm.dat neu laden und die Liste schließen"));
}

void TForm1::buildMenu()
{
    PopupMenu1_ = new QMenu(this);
    PopupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    PegelBlick1_ = PopupMenu1_->addAction(QStringLiteral("Pegel-Blick"));
    PegelBlick1_->setObjectName(QStringLiteral("PegelBlick1"));
    AlarmListe1_ = PopupMenu1_->addAction(QStringLiteral("Alarm-Liste"));
    AlarmListe1_->setObjectName(QStringLiteral("AlarmListe1"));
    N1_ = PopupMenu1_->addSeparator();
    N1_->setObjectName(QStringLiteral("N1"));
    Ende1_ = PopupMenu1_->addAction(QStringLiteral("Ende"));
    Ende1_->setObjectName(QStringLiteral("Ende1"));
    PopupMenu1_->setDefaultAction(PegelBlick1_);
    // On Wayland a tray's menu takes the keyboard from the window as it opens.
    connect(PopupMenu1_, &QMenu::aboutToShow, this, [this] { activeAtMenu_ = isActiveWindow(); });
    connect(PegelBlick1_, &QAction::triggered, this,
            [this] { guarded([this] { PegelBlick1Click(); }); });
    connect(AlarmListe1_, &QAction::triggered, this,
            [this] { guarded([this] { AlarmListe1Click(); }); });
    connect(Ende1_, &QAction::triggered, this, [this] { guarded([this] { Ende1Click(); }); });
}

bool TForm1::guarded(const std::function<void()>& handler)
{
    bool ok = true;
    try {
        handler();
    } catch (const std::exception& error) {
        ok = false;
        errorReport_.report(errorMessage(error));
    }
    emit handled();
    return ok;
}

// --- Operations -------------------------------------------------------------

void TForm1::ShowAlarmEditor()
{
    ListBox1_->show();
    SBOk_->show();
    SBCancel_->show();
    BBAlarm_->hide();
    ListBox1_->setFocus(Qt::OtherFocusReason);
}

void TForm1::HideAlarmEditor()
{
    SBOk_->hide();
    SBCancel_->hide();
    ListBox1_->hide();
    BBAlarm_->show();
}

void TForm1::ShowWindow()
{
    keepOnScreen();
    // Shown but behind another window: mapped again where that is the only way to
    // the front. Not while the compositor has yet to put it on the screen at all;
    // once it has, a covered window that Qt takes for unexposed counts as shown
    // (from Qt 6.8 on, when the compositor stops its frame callbacks, as sway does).
    if (buried() && exposedSinceShown_)
        hide();
    if (!isVisible()) {
        show();
        BBOk_->setFocus(Qt::ActiveWindowFocusReason);
    }
    // A minimise by the window manager (its taskbar button, its iconify) outlives
    // a Hide, and the window would come back as an icon. Restored only once it is
    // mapped: restoring a hidden window maps it before its stay-on-top state is
    // set, and the window manager would take it for an ordinary window.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TForm1::keepOnScreen()
{
    if (onWayland())
        return;
    const QRect frame = frameGeometry();
    // After a change of screens the window may lie on none: the nearest is its own.
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    std::vector<ScreenRect> areas;
    for (const QScreen* screen : screens)
        areas.push_back(screenRect(screen->geometry()));
    const QScreen* screen = screens[static_cast<qsizetype>(screenOf(screenRect(frame), areas))];
    const QRect free = screen->availableGeometry();
    const ScreenPoint place =
        fitOnScreen(screenRect(frame), screenRect(free), screen->devicePixelRatio());
    if (place == ScreenPoint{frame.x(), frame.y()})
        return;
    qCDebug(lcWindow).nospace().noquote()
        << "Das Fenster bei " << frame.x() << "," << frame.y() << " passt nicht auf den freien "
        << "Bereich " << free.x() << "," << free.y() << " " << free.width() << "x" << free.height()
        << " des Bildschirms " << screen->name() << "; es rückt nach " << place.x << "," << place.y;
    move(place.x, place.y);
}

void TForm1::watchScreens()
{
    // A screen unplugged, resized or given a larger panel while the window is shown:
    // it is put back on the screen once Qt has moved it to a screen that is left.
    const auto keepShownOnScreen = [this] {
        if (WindowVisible())
            keepOnScreen();
    };
    const auto watch = [this, keepShownOnScreen](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, keepShownOnScreen,
                Qt::QueuedConnection);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, watch);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, keepShownOnScreen,
            Qt::QueuedConnection);
}

void TForm1::HideWindow()
{
    hide();
}

bool TForm1::WindowVisible() const
{
    return isVisible();
}

bool TForm1::buried() const
{
    return onWayland() && isVisible() && !isActiveWindow();
}

bool TForm1::buriedAtMenu() const
{
    return buried() && !activeAtMenu_;
}

bool TForm1::editorShown() const
{
    return !ListBox1_->isHidden();
}

void TForm1::loadThresholds()
{
    loadOrDefault(alarmFilePath_(), [this](const std::vector<std::string>& texts) {
        ListBox1_->thresholds().assign(texts);
    });
}

// --- Handlers ---------------------------------------------------------------

void TForm1::FormCreate()
{
    guarded([this] {
        AlarmFlags_ = std::make_unique<AlarmFlags>();
        loadThresholds();
    });
}

void TForm1::Timer1Timer()
{
    ++ticks_;
    try {
        samplingTick(*Sysinfo_, *this, LastLevel_, tip_);
        tickFailures_.succeeded();
    } catch (const std::exception& error) {
        // A failure that comes back every second is reported once.
        const std::string message = errorMessage(error);
        if (tickFailures_.letThrough(message))
            errorReport_.report(message);
    }
    tellOfAlarms();
    emit handled();
}

void TForm1::BBOkClick()
{
    HideAlarmEditor();
    HideWindow();
}

void TForm1::BBAlarmClick()
{
    ShowAlarmEditor();
}

void TForm1::ListBox1KeyDown(int key)
{
    if (key == vkDelete)
        ListBox1_->removeSelected();
    if (key >= vkDigit1 && key <= vkDigit9) {
        const int threshold = 10 * (key - '0');
        const ThresholdList& thresholds = ListBox1_->thresholds().list();
        for (std::size_t row = 0; row < thresholds.size(); ++row) {
            if (thresholds.number(row) == threshold)
                return;
        }
        ListBox1_->thresholds().insert(std::to_string(threshold));
    }
}

void TForm1::SBOkClick()
{
    saveAlarmList(alarmFilePath_(), ListBox1_->thresholds().list());
    HideAlarmEditor();
}

void TForm1::SBCancelClick()
{
    loadThresholds();
    HideAlarmEditor();
}

void TForm1::PegelBlick1Click()
{
    // Shown under other windows, the window would be hidden where the user sees
    // nothing happen: it comes to the front instead. What the menu's opening saw
    // serves this one choice; a later gesture asks the window as it is then.
    const bool inFront = WindowVisible() && !buriedAtMenu();
    activeAtMenu_ = false;
    if (inFront) {
        HideAlarmEditor();
        HideWindow();
    } else {
        ShowWindow();
    }
}

void TForm1::AlarmListe1Click()
{
    ShowWindow();
    ShowAlarmEditor();
}

void TForm1::Ende1Click()
{
    // Not quit(): that first asks every window to close, and this one only hides.
    QApplication::exit(0);
}

void TForm1::BringToFront(const QString& activationToken)
{
    // Qt takes the token from here when the window asks to be activated; it
    // serves once, and no later activation may offer it again.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    guarded([this] { ShowWindow(); });
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

void TForm1::setWayBackHint(const QString& hint)
{
    BBOk_->setToolTip(hint);
    BBOk_->setAccessibleDescription(hint.isEmpty() ? okDescription()
                                                   : QStringLiteral("Fenster ausblenden. ") + hint);
    MSOfficeCaption1_->setToolTip(hint);
}

// --- The tick's view --------------------------------------------------------

void TForm1::setHint(const std::string& tip)
{
    tray_->setHint(tip);
}

void TForm1::setMeters(int sys, int usr, int gdi)
{
    SysRes_->setUserValue(sys);
    UseRes_->setUserValue(usr);
    GDIRes_->setUserValue(gdi);
}

void TForm1::alarmCheck(int sys)
{
    kelvo::alarmCheck(sys, ListBox1_->thresholds().list(), *AlarmFlags_,
                      [this, sys](int threshold) {
                          notice_.fell(sys, threshold);
                          ShowWindow();
                      });
}

bool TForm1::alarmed() const
{
    return AlarmFlags_ != nullptr && !AlarmFlags_->setDecades().empty();
}

void TForm1::tellOfAlarms()
{
    const bool alarmed = this->alarmed();
    tray_->setAttention(alarmed);
    const AlarmNotice::Step step = notice_.afterTick(alarmed);
    if (!notifier_)
        return;
    switch (step) {
    case AlarmNotice::Step::Send:
    case AlarmNotice::Step::Replace:
        notifier_->show(QString::fromStdString(notice_.summary()),
                        QString::fromStdString(notice_.body()));
        break;
    case AlarmNotice::Step::Withdraw:
        notifier_->withdraw();
        break;
    case AlarmNotice::Step::Nothing:
        break;
    }
}

void TForm1::showGauge(int level)
{
    tray_->setPicture(level);
}

// --- Window behaviour -------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the program lives in the tray until "Ende".
    event->ignore();
    if (ListBox1_->isVisible())
        HideAlarmEditor();
    HideWindow();
    emit handled();
}

void TForm1::changeEvent(QEvent* event)
{
    // Buried while an alarm lasts, where no window stays on top: the window asks
    // for attention as far as Qt asks for it there (xdg-activation from Qt 6.5
    // on; Qt 6.4 has no way on Wayland).
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() &&
        onWayland() && alarmed())
        QApplication::alert(this);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activeAtMenu_ = false;
    QWidget::changeEvent(event);
}

void TForm1::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false, &palette().brush(QPalette::Button));
}

bool TForm1::enterKey(QObject* target, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                 Qt::AltModifier | Qt::MetaModifier);
    // With a modifier Enter presses nothing; a push button would take it as a
    // click of its own, so it never gets it.
    if (modifiers != Qt::NoModifier)
        return qobject_cast<QPushButton*>(target) != nullptr;
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    (focused != nullptr && focused->isVisible() ? focused : BBOk_)->click();
    return true;
}

void TForm1::showEvent(QShowEvent* event)
{
    // The window's platform window is made with its first show; Qt keeps one
    // filter however often it is installed.
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
    QWidget::showEvent(event);
}

void TForm1::hideEvent(QHideEvent* event)
{
    exposedSinceShown_ = false;
    QWidget::hideEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        exposedSinceShown_ = true;
    if (event->type() == QEvent::KeyPress && enterKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (!enterKey(this, event))
        QWidget::keyPressEvent(event);
}

} // namespace kelvo
