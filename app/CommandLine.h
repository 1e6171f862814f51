#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

/// What the command line asks for. The program's own options are --help and
/// --version; Qt's own (-platform, -display, -style, -qwindowgeometry ...) are
/// let through to Qt, which takes them out when the application object is made.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    /// For Error: one German line saying what is wrong, without the "kelvo: ".
    QString error;
    /// The X display named by -display, if any.
    QString display;
    /// The platform named by -platform, if any.
    QString platform;
    /// Started by a session manager restoring the last session (-session).
    bool sessionRestore = false;
};

/// Reads arguments, the program's name first, as the program was started with
/// them. Needs no application object and no display.
CommandLine parseCommandLine(const QStringList& arguments);

/// The answer to --help: what the program does, its options, and where its
/// thresholds file is (alarmFile).
QString usageText(const QString& alarmFile);

/// The answer to --version: name, version, maker and licence.
QString versionText();

/// The line that follows an error: how to call the program and where to learn more.
QString usageHint();

} // namespace kelvo
