#include "app/Startup.h"

#include "alarmlist/TemporaryFile.h"
#include "app/CommandLine.h"
#include "app/KelvoApplication.h"
#include "app/Logging.h"
#include "app/PlatformStart.h"
#include "app/QuitOnSignal.h"
#include "core/FileDescriptor.h"
#include "system/tray/TrayIcon.h"
#include "system/tray/TrayPresence.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/controls/XpmPicture.h"
#include "window/TForm1.h"

#include <QIcon>
#include <QPixmap>
#include <csignal>

namespace kelvo {

namespace {

void write(int fd, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    writeAll(fd, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

/// Answers --help, --version and a command line it cannot take; false when the
/// program is to run.
bool answered(const CommandLine& commandLine, const Edition& edition, int& status)
{
    switch (commandLine.action) {
    case CommandLine::Action::Run:
        return false;
    case CommandLine::Action::Help:
        write(STDOUT_FILENO,
              usageText(QString::fromStdString(alarmFileLocation(edition.alarmFilePlace))));
        status = 0;
        return true;
    case CommandLine::Action::Version:
        write(STDOUT_FILENO, versionText());
        status = 0;
        return true;
    case CommandLine::Action::Error:
        write(STDERR_FILENO,
              QStringLiteral("kelvo: %1\nkelvo: %2\n").arg(commandLine.error, usageHint()));
        status = 2;
        return true;
    }
    return false;
}

} // namespace

int runKelvo(int argc, char** argv, const Edition& edition)
{
    // A threshold file write beyond the file-size limit must fail, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);
    // Style, palette and fonts are all our own, so the desktop's theme plugin
    // (GTK's pulls in all of GTK) would cost memory and start-up time and give
    // nothing. Qt's built-in theme is used instead, unless the user names one.
    KelvoApplication::setDesktopSettingsAware(false);

    startLogging();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = parseCommandLine(arguments);
    int status = 0;
    if (answered(commandLine, edition, status))
        return status;

    PlatformStart platformStart;
    KelvoApplication application(argc, argv);
    platformStart.succeeded();
    // The window is never shown at start and closing it never ends the program.
    KelvoApplication::setQuitOnLastWindowClosed(false);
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
    TForm1 form(std::move(setup), application.errorReport());
    watchTrayPresence(form.trayIcon(), &application);
    if (edition.watch)
        edition.watch(form, application.errorReport());

    return KelvoApplication::exec();
}

} // namespace kelvo
