/*
 * Wraps the delivery of events so that a standard exception ends in the error report, and ends the
 * loop on a quit event.
 */
#include "app/KelvoApplication.h"

#include "app/Version.h"
#include "core/ErrorText.h"

#include <QEvent>
#include <exception>

namespace kelvo {

KelvoApplication::KelvoApplication(int& argc, char** argv)
    : QApplication(argc, argv), errorReport_(title())
{}

QString KelvoApplication::title()
{
    return QStringLiteral("Pegel-Blick \u00a9 %1 %2")
        .arg(QLatin1String(version::copyrightYear), QLatin1String(version::maker));
}

bool KelvoApplication::event(QEvent* event)
{
    if (event->type() == QEvent::Quit) {
        // QApplication::event is skipped on purpose, as it would first try to close the windows.
        QCoreApplication::exit(0);
        return true;
    }
    return QApplication::event(event);
}

bool KelvoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        errorReport_.report(errorMessage(error));
    }
    // After an exception the event counts as not handled.
    return false;
}

} // namespace kelvo
