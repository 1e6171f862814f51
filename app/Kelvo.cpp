#include "app/Startup.h"
#include "platform/readings/LinuxReadings.h"

#include <QGuiApplication>
#include <X11/Xlib.h>

namespace {

/// The X display the application runs on (it may have been named by -display);
/// empty where it does not run on X.
std::string applicationDisplay()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    return display ? DisplayString(display) : "";
}

} // namespace

int main(int argc, char** argv)
{
    kelvo::Edition edition;
    edition.makeSysinfo = [] {
        return std::make_unique<kelvo::LinuxReadings>(applicationDisplay());
    };
    // Alarm.dat beside the program, or in the user's configuration in a build for a
    // system-wide install.
    edition.alarmFilePlace = kelvo::AlarmFilePlace::KELVO_ALARM_FILE_PLACE;
    return kelvo::runKelvo(argc, argv, edition);
}
