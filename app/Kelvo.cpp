#include "app/Startup.h"
#include "system/readings/LinuxReadings.h"
#include "system/readings/XServerRunning.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <cstdlib>

namespace {

/// Where the application runs on X (its display may have been named by
/// -display), that display, whose server runs. Elsewhere (Wayland, offscreen)
/// the session's X display, if any, counted only once its server is found
/// running: connecting to it could start it.
std::unique_ptr<kelvo::LinuxReadings> makeReadings()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (Display* display = x11 ? x11->display() : nullptr)
        return std::make_unique<kelvo::LinuxReadings>(DisplayString(display), nullptr);
    const char* session = std::getenv("DISPLAY");
    return std::make_unique<kelvo::LinuxReadings>(session ? session : "", kelvo::xServerRunning);
}

} // namespace

int main(int argc, char** argv)
{
    kelvo::Edition edition;
    edition.makeSysinfo = makeReadings;
    // Alarm.dat beside the program, or in the user's configuration in a build for a
    // system-wide install.
    edition.alarmFilePlace = kelvo::AlarmFilePlace::KELVO_ALARM_FILE_PLACE;
    return kelvo::runKelvo(argc, argv, edition);
}
