#pragma once

#include "widgets/report/ErrorReport.h"

#include <QApplication>

namespace kelvo {

/// The application object. Any error that escapes an event's handling ends in
/// the error report, and the event loop goes on with the next event.
class KelvoApplication : public QApplication {
    Q_OBJECT

public:
    KelvoApplication(int& argc, char** argv);

    /// "Pegel-Blick" and the maker's notice: taskbar button and report caption.
    static QString title();
    ErrorReport& errorReport() { return errorReport_; }
    bool notify(QObject* receiver, QEvent* event) override;

protected:
    /// A request to quit (the session manager's Die among them) ends the loop at
    /// once, without asking the window, which would refuse to close.
    bool event(QEvent* event) override;

private:
    ErrorReport errorReport_;
};

} // namespace kelvo
