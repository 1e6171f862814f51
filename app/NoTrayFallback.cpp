/*
 * Watches for a tray from two sides: each presence change updates the window's hint, and a single
 * timer decides once whether to show the window.
 */
#include "app/NoTrayFallback.h"

#include "app/Logging.h"
#include "system/tray/TrayPresence.h"
#include "window/TForm1.h"

#include <QTimer>

namespace kelvo {

namespace {

const QString wayBack = QStringLiteral(
    "Ohne Infobereich holt ein erneuter Start von Pegel-Blick (etwa aus dem Anwendungsmenü) "
    "das ausgeblendete Fenster zurück.");

} // namespace

NoTrayFallback::NoTrayFallback(TForm1& form, TrayPresence& presence,
                               std::chrono::milliseconds grace)
    : QObject(&form), form_(form), grace_(grace)
{
    connect(&presence, &TrayPresence::presenceChanged, this, &NoTrayFallback::presenceChanged);
    QTimer::singleShot(grace, this, &NoTrayFallback::graceOver);
}

void NoTrayFallback::presenceChanged(bool present)
{
    // Stays true once set: a tray that came and went within the grace period still keeps the
    // window from being shown, while the hint follows the present state.
    trayFound_ = trayFound_ || present;
    form_.setWayBackHint(present ? QString() : wayBack);
}

void NoTrayFallback::graceOver()
{
    if (trayFound_ || form_.WindowVisible())
        return;
    // Whole seconds, cut off: a grace of 2500 ms is logged as 2.
    qCWarning(lcStart).noquote()
        << QStringLiteral("%1 Sekunden nach dem Start ist kein Infobereich da; das Fenster wird "
                          "gezeigt.")
               .arg(std::chrono::duration_cast<std::chrono::seconds>(grace_).count())
        << wayBack;
    form_.BringToFront();
}

} // namespace kelvo
