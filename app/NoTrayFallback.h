#pragma once

#include <QObject>
#include <chrono>

namespace kelvo {

class TForm1;
class TrayPresence;

/// Keeps the window within reach where no tray shows the icon. The window starts
/// hidden as always; when no tray has been found by the end of grace after the
/// start (long enough for a panel that starts late at login), it comes up by
/// itself. While no tray is there, the window tells how the hidden window comes
/// back: by starting Pegel-Blick again, which hands over to the copy that runs.
class NoTrayFallback : public QObject {
    Q_OBJECT

public:
    NoTrayFallback(TForm1& form, TrayPresence& presence, std::chrono::milliseconds grace);

private:
    void presenceChanged(bool present);
    void graceOver();

    TForm1& form_;
    std::chrono::milliseconds grace_;
    bool trayFound_ = false;
};

} // namespace kelvo
