#pragma once

#include "alarmlist/AlarmFilePath.h"
#include "core/ReadingsSource.h"

#include <functional>
#include <memory>

namespace kelvo {

class ErrorReport;
class TForm1;

/// How one build of the program differs from another.
struct Edition {
    /// The system information source, made once the application object exists.
    std::function<std::unique_ptr<ReadingsSource>()> makeSysinfo;
    /// Called once the window exists, before the event loop runs.
    std::function<void(TForm1&, ErrorReport&)> watch;
    /// Where "Alarm.dat" is kept.
    AlarmFilePlace alarmFilePlace = AlarmFilePlace::BesideProgram;
};

/// The whole program: application object, hidden window with its tray icon, event
/// loop. Returns the exit status.
int runKelvo(int argc, char** argv, const Edition& edition);

} // namespace kelvo
