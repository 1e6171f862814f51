#include "app/Startup.h"

#include "alarmlist/TemporaryFile.h"
#include "app/CommandLine.h"
#include "app/DesktopAlarmNotifier.h"
#include "app/KelvoApplication.h"
#include "app/Logging.h"
#include "app/NoTrayFallback.h"
#include "app/PlatformStart.h"
#include "app/QuitOnSignal.h"
#include "app/ServiceProbe.h"
#include "app/SessionClaim.h"
#include "app/SessionServer.h"
#include "app/StandardStreams.h"
#include "app/Version.h"
#include "app/WindowWithTray.h"
#include "core/FileDescriptor.h"
#include "system/readings/XHandshake.h"
#include "system/tray/TrayPresence.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/controls/XpmPicture.h"

#include <QIcon>
#include <QPixmap>
#include <QStandardPaths>
#include <csignal>
#include <future>
#include <memory>
#include <system_error>

namespace kelvo {

namespace {

// How long a later start waits for the copy that runs to show its window: long
// enough for one that is itself still starting up, short enough that a copy that
// hangs does not hold the later start for long.
constexpr auto handOverPatience = std::chrono::seconds(5);
// How long after the start the window waits for a tray before it comes up by
// itself: panels that start at login beside the program take a few seconds.
constexpr auto trayGrace = std::chrono::seconds(10);
// How long the X server has to answer a new client before the start gives up:
// a busy server answers within a second.
constexpr auto displayPatience = std::chrono::seconds(3);
// How long a desktop service that Qt waits for while it starts has to answer
// before the program starts without it: a healthy one answers in milliseconds,
// and the first tick must not come much later than a second.
constexpr auto servicePatience = std::chrono::seconds(1);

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

/// The X display Qt is going to connect to; empty where it starts elsewhere
/// (Wayland, offscreen) or where no display is named.
QString xDisplayToConnect(const CommandLine& commandLine)
{
    const QString platform = commandLine.platform.isEmpty()
                                 ? qEnvironmentVariable("QT_QPA_PLATFORM")
                                 : commandLine.platform;
    // The first platform of a list is the one tried first; Qt puts Wayland
    // first in a Wayland session unless a platform is named.
    const QString first = platform.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0);
    const bool onX = platform.isEmpty()
                         ? qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland")
                         : first == QLatin1String("xcb");
    if (!onX)
        return {};
    return commandLine.display.isEmpty() ? qEnvironmentVariable("DISPLAY") : commandLine.display;
}

/// Whether the input method Qt is to load while the application object is made
/// answers in time: Qt connects to IBus there and waits for it without a limit.
bool inputMethodAnswers(const std::string& display)
{
    const QString module = qEnvironmentVariable("QT_IM_MODULE");
    if (module.section(QLatin1Char(';'), 0, 0) != QLatin1String("ibus"))
        return true;
    // Without an address Qt waits for IBus to write one, without blocking.
    const std::optional<std::string> socket = dbusSocketOf(ibusAddress(display));
    return !socket || dbusPeerAnswers(*socket, servicePatience);
}

/// How the accessibility services Qt's screen reader support talks to while the
/// program starts answer; Qt waits for each without a limit that matters.
Accessibility accessibilityNow()
{
    const std::optional<std::string> session =
        dbusSocketOf(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString());
    const std::string address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS").toStdString();
    if (!session && address.empty())
        return Accessibility::Absent;
    return accessibilityAnswers(session.value_or(std::string()), address, servicePatience);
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
    if (!openMissingStandardStreams())
        return 1;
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
    // Claiming the session, connecting to the display and the desktop's
    // services can each wait a while: a signal ends the program meanwhile too.
    catchTerminationSignals();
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
    // The services are asked side by side, each on a thread of its own.
    const QString xDisplay = xDisplayToConnect(commandLine);
    const std::string sessionDisplay =
        (commandLine.display.isEmpty() ? qEnvironmentVariable("DISPLAY") : commandLine.display)
            .toStdString();
    std::future<bool> inputMethod;
    std::future<Accessibility> accessibility;
    try {
        inputMethod = std::async(std::launch::async, inputMethodAnswers, sessionDisplay);
        accessibility = std::async(std::launch::async, accessibilityNow);
    } catch (const std::system_error& error) {
        qCDebug(lcStart) << "Die Dienste der Arbeitsumgebung werden nicht vorab gefragt:"
                         << error.what();
    }
    // Qt waits for the X server's answer without a limit, holding the session
    // meanwhile: a server that takes the connection and never answers would
    // hold every later start of the session too.
    if (!xDisplay.isEmpty() && !xServerAnswers(xDisplay.toStdString(), displayPatience)) {
        const QByteArray line =
            QStringLiteral("kelvo: Der X-Server der Anzeige %1 antwortet nicht; Pegel-Blick "
                           "startet nicht.\n")
                .arg(xDisplay)
                .toLocal8Bit();
        platformStart.failed(
            std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        return 1;
    }
    if (inputMethod.valid() && !inputMethod.get()) {
        qCWarning(lcStart) << "Die Eingabemethode IBus antwortet nicht; Pegel-Blick startet "
                              "ohne sie.";
        qputenv("QT_IM_MODULE", "compose");
    }
    if (accessibility.valid() && accessibility.get() == Accessibility::Silent) {
        qCWarning(lcStart) << "Die Bildschirmleser-Schnittstelle (AT-SPI) antwortet nicht; "
                              "Pegel-Blick startet ohne sie.";
        // Qt takes the accessibility bus from here before it asks anyone, and
        // finds no one at this one.
        qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/dev/null");
    }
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
        setup.notifier = std::make_unique<DesktopAlarmNotifier>(
            QDBusConnection::sessionBus(), QStringLiteral("Pegel-Blick"),
            QString::fromLatin1(version::desktopEntry));
    const std::unique_ptr<TForm1> form =
        makeWindowWithTray(std::move(setup), application.errorReport());
    TrayPresence* presence = watchTrayPresence(trayIconOf(*form), &application);
    new NoTrayFallback(*form, *presence, trayGrace);
    std::unique_ptr<SessionServer> laterStarts;
    if (claim.listener.valid()) {
        laterStarts = std::make_unique<SessionServer>(std::move(claim.listener));
        QObject::connect(
            laterStarts.get(), &SessionServer::showRequested, form.get(),
            [window = form.get()](const QString& token) { window->BringToFront(token); });
    }
    if (edition.watch)
        edition.watch(*form, application.errorReport());

    return KelvoApplication::exec();
}

} // namespace kelvo
