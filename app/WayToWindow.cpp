/*
 * Keeps a hidden window reachable when no tray shows its icon. Each presence change rewrites the
 * hints on BBOk and the caption, and one timer, started at construction, brings the window up if
 * no tray was reported by then.
 */
#include "app/WayToWindow.h"

#include "app/Logging.h"
#include "system/tray/TrayPresence.h"
#include "window/TForm1.h"

#include <QPushButton>
#include <QTimer>

namespace kelvo {

namespace {

const QString wayBack = QStringLiteral(
    "Ohne Infobereich holt ein erneuter Start von Pegel-Blick (etwa aus dem Anwendungsmenü) "
    "das ausgeblendete Fenster zurück.");

} // namespace

// The button's description is read before any presence change can overwrite it.
WayToWindow::WayToWindow(TForm1& form, TrayPresence& presence, std::chrono::milliseconds grace)
    : QObject(&form), form_(form), grace_(grace),
      okDescription_(controlOf<QPushButton>(form, "BBOk").accessibleDescription())
{
    connect(&presence, &TrayPresence::presenceChanged, this, &WayToWindow::presenceChanged);
    QTimer::singleShot(grace, this, &WayToWindow::graceOver);
}

void WayToWindow::presenceChanged(bool present)
{
    // Stays true once set, so a tray that came and went within the grace period still keeps
    // graceOver quiet.
    trayFound_ = trayFound_ || present;
    auto& ok = controlOf<QPushButton>(form_, "BBOk");
    ok.setToolTip(present ? QString() : wayBack);
    ok.setAccessibleDescription(present ? okDescription_
                                        : QStringLiteral("Fenster ausblenden. ") + wayBack);
    controlOf(form_, "MSOfficeCaption1").setToolTip(present ? QString() : wayBack);
}

void WayToWindow::graceOver()
{
    if (trayFound_ || form_.WindowVisible())
        return;
    // The cast drops fractions: 2500 ms is logged as 2.
    qCWarning(lcStart).noquote()
        << QStringLiteral("%1 Sekunden nach dem Start ist kein Infobereich da; das Fenster wird "
                          "gezeigt.")
               .arg(std::chrono::duration_cast<std::chrono::seconds>(grace_).count())
        << wayBack;
    form_.BringToFront();
}

} // namespace kelvo
