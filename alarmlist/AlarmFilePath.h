#pragma once

#include <string>
#include <string_view>

namespace kelvo {

/// Whether a path names its place from the root. A relative one names a place
/// that could not be told, and is never read from or written to.
bool isAbsolutePath(std::string_view path);

/// Where a build keeps "Alarm.dat".
enum class AlarmFilePlace {
    /// In the directory of the program file: the build a user makes, run where it
    /// was built or installed into a folder of the user's own.
    BesideProgram,
    /// In $XDG_CONFIG_HOME/kelvo (~/.config/kelvo): the build for a system-wide
    /// install, whose program directory belongs to root.
    UserConfig,
};

/// The path of "Alarm.dat" from the running program's file (links resolved, empty
/// when unknown) and the values of XDG_CONFIG_HOME and HOME (empty when unset).
/// Where the place cannot be told, the result is a relative path that names the
/// file as the user knows it ("Alarm.dat", "~/.config/kelvo/Alarm.dat"); the
/// threshold list is never read from or written to a relative path.
std::string alarmFilePathFor(AlarmFilePlace place, std::string_view programFile,
                             std::string_view configHome, std::string_view home);

/// The running program's file, links resolved: from /proc/self/exe, or without
/// /proc from the name the kernel was given to start it. Empty when neither tells.
std::string runningProgramFile();

/// Where "Alarm.dat" is for this run, as alarmFilePath finds it, but without
/// making any directory: for telling the user.
std::string alarmFileLocation(AlarmFilePlace place);

/// The path of "Alarm.dat" for this run, asking the system for the program's file,
/// XDG_CONFIG_HOME and HOME (the account's home directory when HOME is not an
/// absolute path). In the user's configuration the configuration directory and its
/// kelvo folder are made, mode 0700, where they are missing.
std::string alarmFilePath(AlarmFilePlace place);

} // namespace kelvo
