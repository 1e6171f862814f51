#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

namespace kelvo {

/// Tells on stderr whether a notification area is there to take the icon: at
/// start when there is none, and again when one appears. It looks only until a
/// tray has been seen: the icon itself comes back on its own after a tray
/// restart; this only explains why none is seen at first.
class TrayPresence : public QObject {
    Q_OBJECT

public:
    /// available says whether a tray is there now; say takes one line.
    TrayPresence(std::function<bool()> available, std::function<void(const std::string&)> say,
                 QObject* parent = nullptr);

    /// Looks again; called every second by the timer until a tray is there.
    void check();

private:
    std::function<bool()> available_;
    std::function<void(const std::string&)> say_;
    QTimer timer_;
    bool present_ = true;
};

/// A TrayPresence on the real tray, speaking to stderr.
TrayPresence* watchTrayPresence(QObject* parent);

} // namespace kelvo
