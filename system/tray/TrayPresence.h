#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

namespace kelvo {

/// Tells in the log (stderr) whether a notification area is there to take the
/// icon: at start when there is none, and again when one appears or all are
/// gone. It looks once the event loop runs, and again whenever told that trays
/// changed.
class TrayPresence : public QObject {
    Q_OBJECT

public:
    /// available says whether a tray is there now, nothing while that is not
    /// known yet; say takes one line.
    TrayPresence(std::function<std::optional<bool>()> available,
                 std::function<void(const std::string&)> say, QObject* parent = nullptr);

    /// Looks again.
    void check();

signals:
    /// At the first look that knows, and whenever a tray appears or all are gone.
    void presenceChanged(bool present);

private:
    std::function<std::optional<bool>()> available_;
    std::function<void(const std::string&)> say_;
    bool present_ = true;
    bool known_ = false;
};

class TrayIcon;

/// A TrayPresence on the real trays the icon goes to, speaking to stderr.
TrayPresence* watchTrayPresence(const TrayIcon& icon, QObject* parent);

} // namespace kelvo
