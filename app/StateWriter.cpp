#include "app/StateWriter.h"

#include "app/WindowWithTray.h"
#include "core/FileDescriptor.h"
#include "system/tray/TrayIcon.h"
#include "widgets/controls/CaptionBar.h"
#include "widgets/controls/ProgressFill.h"
#include "widgets/report/ErrorReport.h"
#include "window/TForm1.h"
#include "window/ThresholdListBox.h"

#include <QEvent>
#include <QGuiApplication>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace kelvo {

namespace {

ControlPlace placeOf(std::string name, const QWidget& widget, const QRect& rect)
{
    const QPoint topLeft = widget.mapToGlobal(rect.topLeft());
    return {std::move(name),
            {topLeft.x(), topLeft.y(), rect.width(), rect.height()},
            widget.isVisible()};
}

ControlPlace placeOf(const QWidget& widget)
{
    return placeOf(widget.objectName().toStdString(), widget, widget.rect());
}

// The window's controls by their names, then the close box and the list's rows
// in view, so that a test finds what it clicks on.
std::vector<ControlPlace> controlPlaces(const TForm1& form)
{
    std::vector<ControlPlace> places;
    for (const char* name :
         {"MSOfficeCaption1", "LMDLabel1", "SysRes", "LMDLabel2", "UseRes", "LMDLabel3", "GDIRes",
          "ListBox1", "SBOk", "SBCancel", "BBAlarm", "BBOk"})
        places.push_back(placeOf(controlOf(form, name)));
    const auto& caption = controlOf<CaptionBar>(form, "MSOfficeCaption1");
    places.push_back(placeOf("CloseBox", caption, caption.closeBoxRect()));

    const auto& list = controlOf<ThresholdListBox>(form, "ListBox1");
    if (!list.isVisible())
        return places;
    const QWidget& view = *list.viewport();
    for (int row = list.indexAt(QPoint(0, 0)).row(); row >= 0 && row < list.model()->rowCount();
         ++row) {
        const QRect rect = list.visualRect(list.model()->index(row, 0)).intersected(view.rect());
        if (rect.isEmpty())
            break;
        places.push_back(placeOf("ListBox1.Items[" + std::to_string(row) + "]", view, rect));
    }
    return places;
}

} // namespace

StateSnapshot snapshotOf(const TForm1& form, const ErrorReport& report)
{
    StateSnapshot state;
    state.ticks = form.ticks();
    state.visible = form.WindowVisible();
    state.editor = form.editorShown();
    const TrayIcon& icon = trayIconOf(form);
    state.tip = icon.hint();
    state.level = form.lastLevel();
    state.meters = {controlOf<ProgressFill>(form, "SysRes").userValue(),
                    controlOf<ProgressFill>(form, "UseRes").userValue(),
                    controlOf<ProgressFill>(form, "GDIRes").userValue()};
    state.entries = controlOf<ThresholdListBox>(form, "ListBox1").thresholds().list().texts();
    if (const auto* flags = form.alarmFlags())
        state.flags = flags->setDecades();
    state.errors = report.shown();
    const QPoint client = form.clientArea().mapToGlobal(QPoint(0, 0));
    state.clientX = client.x();
    state.clientY = client.y();
    // A Wayland window learns nothing of its place on the screen.
    state.clientOnScreen = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const QRect tray = icon.xembedGeometry();
    state.tray = {tray.x(), tray.y(), tray.width(), tray.height()};
    state.trayProtocol = icon.protocol();
    state.trayItem = icon.itemAddress();
    state.controls = controlPlaces(form);
    state.active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    state.attention = icon.attention();
    return state;
}

namespace {

// The window manager places the window after it is shown, at no tick or handler
// of the program: the line is written again whenever the window moves, so that
// its client always tells where the window is.
class MoveWatch : public QObject {
public:
    MoveWatch(QWidget& window, std::function<void()> moved)
        : QObject(&window), moved_(std::move(moved))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move)
            moved_();
        return false;
    }

private:
    std::function<void()> moved_;
};

} // namespace

void writeStateAfterEachEvent(TForm1& form, const ErrorReport& report, const std::string& path)
{
    // The path is taken byte for byte (a QString would lose what is not UTF-8).
    // Shared by every copy of the writer below, each connected to its own signal.
    struct Toggles {
        bool shown;
        long long count;
    };
    auto toggles = std::make_shared<Toggles>(Toggles{form.WindowVisible(), 0});
    auto write = [&form, &report, path, toggles] {
        StateSnapshot state = snapshotOf(form, report);
        if (state.visible != toggles->shown)
            ++toggles->count;
        toggles->shown = state.visible;
        state.toggles = toggles->count;
        const std::string line = stateLine(state) + "\n";
        const std::string next = path + ".next";
        FileDescriptor file(::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (file.valid() &&
            ::write(file.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
            file.close())
            ::rename(next.c_str(), path.c_str());
    };
    QObject::connect(&form, &TForm1::handled, &form, write);
    QObject::connect(&report, &ErrorReport::opened, &form, write);
    // Qt makes the program inactive a moment after its window lost the focus, and
    // closes any menu open then: a test waits for that before opening the menu.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &form, write);
    new MoveWatch(form, write);
    write();
}

} // namespace kelvo
