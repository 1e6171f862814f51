#include "app/Startup.h"

#include "alarmlist/TemporaryFile.h"
#include "app/KelvoApplication.h"
#include "app/Logging.h"
#include "app/PlatformStart.h"
#include "app/QuitOnSignal.h"
#include "app/Version.h"
#include "system/notify/DesktopNotifications.h"
#include "system/tray/TrayIcon.h"
#include "system/tray/TrayPresence.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/controls/XpmPicture.h"
#include "window/TForm1.h"

#include <QIcon>
#include <QPixmap>
#include <csignal>

namespace kelvo {

int runKelvo(int argc, char** argv, const Edition& edition)
{
    // A threshold file write beyond the file-size limit must fail, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);
    // Style, palette and fonts are all our own, so the desktop's theme plugin
    // (GTK's pulls in all of GTK) would cost memory and start-up time and give
    // nothing. Qt's built-in theme is used instead, unless the user names one.
    KelvoApplication::setDesktopSettingsAware(false);

    startLogging();
    PlatformStart platformStart;
    KelvoApplication application(argc, argv);
    platformStart.succeeded();
    // The window is never shown at start and closing it never ends the program.
    KelvoApplication::setQuitOnLastWindowClosed(false);
    // The name of the installed desktop entry: a Wayland desktop finds the
    // program's icon and name for the window by it (the window's app id).
    KelvoApplication::setDesktopFileName(QString::fromLatin1(version::desktopEntry));
    KelvoApplication::setWindowIcon(QPixmap::fromImage(xpmPicture(QStringLiteral(":/kelvo.xpm"))));
    applyClassicLook();
    // The end of the desktop session ends the program without a question: the
    // session manager's Die arrives as a request to quit (KelvoApplication).
    quitOnTerminationSignals();

    // A save killed between writing and renaming leaves its temporary file behind.
    removeLeftoverTemporaries(alarmFilePath(edition.alarmFilePlace));

    FormSetup setup;
    setup.sysinfo = edition.makeSysinfo();
    setup.applicationTitle = KelvoApplication::title();
    setup.alarmFilePath = [place = edition.alarmFilePlace] { return alarmFilePath(place); };
    // On Wayland no window stays on top: an alarm is also a desktop notification.
    if (KelvoApplication::platformName().startsWith(QLatin1String("wayland")))
        setup.notifier = std::make_unique<DesktopNotifications>(
            QDBusConnection::sessionBus(), QStringLiteral("Pegel-Blick"),
            QString::fromLatin1(version::desktopEntry));
    TForm1 form(std::move(setup), application.errorReport());
    watchTrayPresence(form.trayIcon(), &application);
    if (edition.watch)
        edition.watch(form, application.errorReport());

    return KelvoApplication::exec();
}

} // namespace kelvo
