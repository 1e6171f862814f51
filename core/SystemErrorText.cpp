/*
 * Maps an errno value to a fixed German text through a single switch. The labels are the
 * platform's own macros, so the texts stay right where the numbers behind them differ. Only the
 * argument is read, not errno itself, so a caller can save the number first and ask for its text
 * later.
 */
#include "core/SystemErrorText.h"

#include <cerrno>

namespace kelvo {

std::string systemErrorText(int error)
{
    switch (error) {
    case EPERM:
        return "Vorgang nicht erlaubt";
    case ENOENT:
        return "Datei oder Verzeichnis nicht gefunden";
    case EINTR:
        return "Unterbrochen";
    case EIO:
        return "Ein-/Ausgabefehler";
    case EBADF:
        return "Ungültiger Dateideskriptor";
    // On Linux EWOULDBLOCK is the same number as EAGAIN, and EOPNOTSUPP the same as ENOTSUP below;
    // a second label for either would not compile there.
    case EAGAIN:
        return "Vorübergehend nicht verfügbar";
    case ENOMEM:
        return "Zu wenig Arbeitsspeicher";
    case EACCES:
        return "Keine Berechtigung";
    case EBUSY:
        return "Belegt";
    case EEXIST:
        return "Datei existiert bereits";
    case ENOTDIR:
        return "Kein Verzeichnis";
    case EISDIR:
        return "Ist ein Verzeichnis";
    case EINVAL:
        return "Ungültiges Argument";
    case ENFILE:
        return "Zu viele offene Dateien im System";
    case EMFILE:
        return "Zu viele offene Dateien";
    case EFBIG:
        return "Datei zu groß";
    case ENOSPC:
        return "Kein Platz mehr auf dem Gerät";
    case EROFS:
        return "Dateisystem nur lesbar";
    case ENAMETOOLONG:
        return "Name zu lang";
    case ENOLCK:
        return "Keine Sperren verfügbar";
    case ENOSYS:
        return "Funktion nicht vorhanden";
    case ELOOP:
        return "Zu viele Ebenen symbolischer Verknüpfungen";
    case EDQUOT:
        return "Speicherkontingent überschritten";
    case ENOTSUP:
        return "Nicht unterstützt";
    case ECONNREFUSED:
        return "Verbindung abgelehnt";
    case ETIMEDOUT:
        return "Zeit abgelaufen";
    default:
        // Zero and negative numbers end here too: -1 gives "Systemfehler -1".
        return "Systemfehler " + std::to_string(error);
    }
}

} // namespace kelvo
