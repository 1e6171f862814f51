#include "app/KelvoApplication.h"

#include <exception>

namespace kelvo {

KelvoApplication::KelvoApplication(int& argc, char** argv)
    : QApplication(argc, argv), errorReport_(title())
{}

QString KelvoApplication::title()
{
    return QStringLiteral("Pegel-Blick \u00a9 2026 QUORVEL");
}

bool KelvoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        errorReport_.report(error.what());
    }
    return false;
}

} // namespace kelvo
