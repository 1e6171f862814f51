#include "app/StateWriter.h"

#include "core/FileDescriptor.h"
#include "platform/controls/ProgressFill.h"
#include "platform/report/ErrorReport.h"
#include "platform/tray/TrayIcon.h"
#include "window/TForm1.h"
#include "window/ThresholdListBox.h"

#include <fcntl.h>
#include <unistd.h>

namespace kelvo {

StateSnapshot snapshotOf(const TForm1& form, const ErrorReport& report)
{
    StateSnapshot state;
    state.ticks = form.ticks();
    state.visible = form.Visible();
    state.editor = form.editorShown();
    state.tip = form.trayIcon().hint();
    state.level = form.lastLevel();
    state.meters = {form.SysRes->userValue(), form.UseRes->userValue(), form.GDIRes->userValue()};
    state.entries = form.ListBox1->thresholds().list().texts();
    if (const auto* flags = form.alarmFlags())
        state.flags = flags->setDecades();
    state.errors = report.shown();
    const QPoint client = form.clientArea().mapToGlobal(QPoint(0, 0));
    state.clientX = client.x();
    state.clientY = client.y();
    const QRect tray = form.trayIcon().xembedGeometry();
    state.tray = {tray.x(), tray.y(), tray.width(), tray.height()};
    state.trayProtocol = form.trayIcon().protocol();
    state.trayItem = form.trayIcon().itemAddress();
    return state;
}

void writeStateAfterEachEvent(TForm1& form, const ErrorReport& report, const std::string& path)
{
    // The path is taken byte for byte (a QString would lose what is not UTF-8).
    auto write = [&form, &report, path] {
        const std::string line = stateLine(snapshotOf(form, report)) + "\n";
        const std::string next = path + ".next";
        FileDescriptor file(::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (file.valid() &&
            ::write(file.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
            file.close())
            ::rename(next.c_str(), path.c_str());
    };
    QObject::connect(&form, &TForm1::handled, &form, write);
    QObject::connect(&report, &ErrorReport::opened, &form, write);
    write();
}

} // namespace kelvo
