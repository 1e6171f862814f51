#pragma once

#include "app/StateLine.h"

#include <string>

namespace kelvo {

class ErrorReport;
class TForm1;

/// The window's state as the test build reports it.
StateSnapshot snapshotOf(const TForm1& form, const ErrorReport& report);

/// Writes the state line to path now and after every tick and handler; each
/// write goes to a temporary name first and is renamed into place, so a reader
/// never sees half a line.
void writeStateAfterEachEvent(TForm1& form, const ErrorReport& report, const std::string& path);

} // namespace kelvo
