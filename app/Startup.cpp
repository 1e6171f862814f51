#include "app/Startup.h"

#include "alarmlist/TemporaryFile.h"
#include "app/CommandLine.h"
#include "app/KelvoApplication.h"
#include "app/Logging.h"
#include "app/PlatformStart.h"
#include "app/QuitOnSignal.h"
#include "app/SessionClaim.h"
#include "app/SessionServer.h"
#include "app/Version.h"
#include "app/WayToWindow.h"
#include "core/FileDescriptor.h"
#include "system/notify/DesktopNotifications.h"
#include "system/tray/TrayIcon.h"
#include "system/tray/TrayPresence.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/controls/XpmPicture.h"
#include "window/TForm1.h"

#include <QIcon>
#include <QPixmap>
#include <QStandardPaths>
#include <csignal>
#include <memory>

namespace kelvo {

namespace {

// How long a later start waits for the copy that runs to show its window: long
// enough for one that is itself still starting up, short enough that a copy that
// hangs does not hold the later start for long.
constexpr auto handOverPatience = std::chrono::seconds(5);
// How long after the start the window waits for a tray before it comes up by
// itself: panels that start at login beside the program take a few seconds.
constexpr auto trayGrace = std::chrono::seconds(10);

bool write(int fd, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return writeAll(fd,
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

/// Answers --help, --version and a command line it cannot take; false when the
/// program is to run.
bool answered(const CommandLine& commandLine, const Edition& edition, int& status)
{
    switch (commandLine.action) {
    case CommandLine::Action::Run:
        return false;
    // An answer that cannot be written (stdout closed or full) is a failure.
    case CommandLine::Action::Help:
        status = write(STDOUT_FILENO,
                       usageText(QString::fromStdString(alarmFileLocation(edition.alarmFilePlace))))
                     ? 0
                     : 1;
        return true;
    case CommandLine::Action::Version:
        status = write(STDOUT_FILENO, versionText()) ? 0 : 1;
        return true;
    case CommandLine::Action::Error:
        // Where stderr takes nothing, the status alone tells.
        (void)write(STDERR_FILENO,
                    QStringLiteral("kelvo: %1\nkelvo: %2\n").arg(commandLine.error, usageHint()));
        status = 2;
        return true;
    }
    return false;
}

/// The session of this start, from the display it will show on.
SessionPlace placeOfSession(const CommandLine& commandLine)
{
    const QString display =
        commandLine.display.isEmpty() ? qEnvironmentVariable("DISPLAY") : commandLine.display;
    return sessionPlace(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString(),
        sessionName(qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(), display.toStdString()));
}

QString runningCopy(const SessionClaim& claim)
{
    return claim.holder > 0
               ? QStringLiteral("Pegel-Blick läuft schon (Prozess %1)").arg(claim.holder)
               : QStringLiteral("Pegel-Blick läuft schon");
}

/// One copy a session: true when this start goes on as the session's copy (or
/// without the rule, where it cannot be kept); else the start ends with status.
bool claimed(const CommandLine& commandLine, const QString& activationToken, SessionClaim& claim,
             int& status)
{
    std::optional<ShowRequest> request;
    // A session manager restoring the last session starts the program as it did
    // before logout; beside the one autostart runs, it is only a second copy.
    if (!commandLine.sessionRestore)
        request = ShowRequest{activationToken.toStdString()};
    claim = claimSession(placeOfSession(commandLine), request, handOverPatience);
    switch (claim.outcome) {
    case SessionClaim::Outcome::First:
        if (!claim.problem.empty())
            qCDebug(lcSession).noquote() << QString::fromStdString(claim.problem);
        return true;
    case SessionClaim::Outcome::Unguarded:
        qCWarning(lcSession).noquote()
            << "Ein zweiter Start fände dieses Pegel-Blick nicht und liefe daneben:"
            << QString::fromStdString(claim.problem);
        return true;
    case SessionClaim::Outcome::Shown:
        qCDebug(lcSession).noquote()
            << runningCopy(claim) + QStringLiteral(" und zeigt sein Fenster");
        status = 0;
        return false;
    case SessionClaim::Outcome::Running:
        qCDebug(lcSession).noquote() << runningCopy(claim);
        status = 0;
        return false;
    case SessionClaim::Outcome::NoAnswer:
        qCWarning(lcSession).noquote()
            << runningCopy(claim) + QStringLiteral(", antwortet aber nicht; ein zweites wird "
                                                   "nicht gestartet");
        status = 1;
        return false;
    }
    return true;
}

} // namespace

int runKelvo(int argc, char** argv, const Edition& edition)
{
    // A threshold file write beyond the file-size limit must fail, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);
    // Nor may a write to a peer that has gone (the X server ended while Qt still
    // sends to it): it fails, and the lost connection is reported and ends us
    // with status 1.
    std::signal(SIGPIPE, SIG_IGN);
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

    // The launcher's token is for a window shown now: taken, it never stands for
    // the activation of an alarm minutes later.
    const QString activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    SessionClaim claim;
    if (!claimed(commandLine, activationToken, claim, status))
        return status;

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
    TrayPresence* presence = watchTrayPresence(form.trayIcon(), &application);
    new WayToWindow(form, *presence, trayGrace);
    std::unique_ptr<SessionServer> laterStarts;
    if (claim.listener.valid()) {
        laterStarts = std::make_unique<SessionServer>(std::move(claim.listener));
        QObject::connect(laterStarts.get(), &SessionServer::showRequested, &form,
                         [&form](const QString& token) { form.BringToFront(token); });
    }
    if (edition.watch)
        edition.watch(form, application.errorReport());

    return KelvoApplication::exec();
}

} // namespace kelvo
