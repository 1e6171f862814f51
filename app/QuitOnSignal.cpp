#include "app/QuitOnSignal.h"

#include "app/Logging.h"
#include "core/SystemErrorText.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvo {

namespace {

int signalPipe[2] = {-1, -1};
timer_t deadline;
bool deadlineReady = false;
volatile std::sig_atomic_t ending = 0;

// How long the way out may take once a signal asked for it.
constexpr long graceNanoseconds = 800'000'000;

extern "C" void onDeadline(int)
{
    ::_exit(0);
}

extern "C" void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    // Qt destroys its windows with round trips to the X server, and a stopped
    // server (or one that hangs) would hold the way out up for ever: when it has
    // not ended by the deadline, the program ends there. The server drops the
    // icon and the windows of a client that is gone by itself.
    if (deadlineReady && !ending) {
        ending = 1;
        itimerspec when{};
        when.it_value.tv_nsec = graceNanoseconds;
        ::timer_settime(deadline, 0, &when, nullptr);
    }
    errno = savedErrno;
}

} // namespace

void catchTerminationSignals()
{
    // The handler only writes a byte; the event loop quits when it reads it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        qCWarning(lcStart) << "SIGTERM, SIGINT und SIGHUP beenden das Programm ohne Aufräumen:"
                           << QString::fromStdString(systemErrorText(errno));
        return;
    }

    struct sigaction atDeadline {};
    atDeadline.sa_handler = onDeadline;
    sigemptyset(&atDeadline.sa_mask);
    sigevent expiry{};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = SIGALRM;
    deadlineReady = ::sigaction(SIGALRM, &atDeadline, nullptr) == 0 &&
                    ::timer_create(CLOCK_MONOTONIC, &expiry, &deadline) == 0;
    if (!deadlineReady)
        qCWarning(lcStart) << "Keine Frist für das Ende nach einem Signal:"
                           << QString::fromStdString(systemErrorText(errno));

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            qCWarning(lcStart) << "Signal" << signal << "beendet das Programm ohne Aufräumen:"
                               << QString::fromStdString(systemErrorText(errno));
    }
}

void quitOnTerminationSignals()
{
    if (signalPipe[0] < 0)
        return;
    // A signal that came before the event loop ran is read as soon as it runs.
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::exit(0);
    });
}

} // namespace kelvo
