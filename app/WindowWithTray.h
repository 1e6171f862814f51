#pragma once

#include "window/TForm1.h"

#include <memory>

namespace kelvo {

class ErrorReport;
class TrayIcon;

/// Makes the window and its icon in the notification area. The icon is the
/// window's child, named "TrayIcon", and goes with it; it shows what the window
/// gives it to show.
std::unique_ptr<TForm1> makeWindowWithTray(FormSetup setup, ErrorReport& errorReport);

/// The icon of a window that makeWindowWithTray made.
TrayIcon& trayIconOf(const TForm1& form);

} // namespace kelvo
