#include "app/PlatformStart.h"

#include "app/Logging.h"
#include "core/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace kelvo {

namespace {

constexpr char noDesktop[] = "kelvo: Keine grafische Arbeitsumgebung gefunden: weder ein X-Server "
                             "noch eine Wayland-Sitzung ist erreichbar.\n";

// The message handler is a plain function, so what it needs is kept here.
QtMessageHandler previousHandler = nullptr;
FileDescriptor realStderr;
FileDescriptor heldStderr;

// Puts the real stderr back in place and passes on what was held back.
void giveBackStderr()
{
    if (!realStderr.valid())
        return;
    std::fflush(stderr);
    ::dup2(realStderr.get(), STDERR_FILENO);
    realStderr.reset();
    if (::lseek(heldStderr.get(), 0, SEEK_SET) == 0) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(heldStderr.get(), buffer, sizeof buffer)) > 0)
            writeToStderr(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    heldStderr.reset();
}

void watchForNoPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt's last word when no platform plugin could start.
    if (type == QtFatalMsg && message.contains(QLatin1String("no Qt platform plugin"))) {
        heldStderr.reset();
        if (realStderr.valid())
            ::dup2(realStderr.get(), STDERR_FILENO);
        // The log's way, so that a stderr nobody reads does not hold the end up.
        writeToStderr(std::string_view(noDesktop, sizeof noDesktop - 1));
        flushStderr();
        ::_exit(1);
    }
    // Any other failure goes out as Qt would have it, with what came before.
    if (type == QtFatalMsg)
        giveBackStderr();
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
        return;
    }
    // Qt's own handler would print the bare text when called from in here.
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    writeAll(STDERR_FILENO,
             std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

} // namespace

PlatformStart::PlatformStart()
{
    std::fflush(stderr);
    FileDescriptor held(::memfd_create("kelvo-start", MFD_CLOEXEC));
    FileDescriptor real(held.valid() ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1);
    if (real.valid() && ::dup2(held.get(), STDERR_FILENO) >= 0) {
        heldStderr = std::move(held);
        realStderr = std::move(real);
    }
    previousHandler = qInstallMessageHandler(watchForNoPlatform);
}

PlatformStart::~PlatformStart()
{
    succeeded();
}

void PlatformStart::failed(std::string_view line)
{
    if (watching_) {
        watching_ = false;
        qInstallMessageHandler(previousHandler);
        heldStderr.reset();
        giveBackStderr();
    }
    // The log's way: a stderr that takes nothing does not hold the end up, and
    // with it the session.
    writeToStderr(line);
}

void PlatformStart::succeeded()
{
    if (!watching_)
        return;
    watching_ = false;
    qInstallMessageHandler(previousHandler);
    giveBackStderr();
}

} // namespace kelvo
