#include "alarmlist/AlarmFilePath.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

bool isAbsolutePath(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

namespace {

// directory + "/" + name, where "/a/b/" and "/a/b" name the same directory.
std::string joined(std::string_view directory, std::string_view name)
{
    while (directory.size() > 1 && directory.back() == '/')
        directory.remove_suffix(1);
    std::string path(directory);
    if (path.back() != '/')
        path += '/';
    return path.append(name);
}

std::string parentDirectory(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// HOME, or the account's home directory where HOME is not an absolute path.
std::string homeDirectory()
{
    std::string home = environment("HOME");
    if (isAbsolutePath(home))
        return home;
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd account{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &account, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr)
        return found->pw_dir;
    return home;
}

} // namespace

std::string alarmFilePathFor(AlarmFilePlace place, std::string_view programFile,
                             std::string_view configHome, std::string_view home)
{
    if (place == AlarmFilePlace::BesideProgram) {
        if (!isAbsolutePath(programFile))
            return "Alarm.dat";
        return std::string(programFile.substr(0, programFile.rfind('/') + 1)) + "Alarm.dat";
    }
    // The XDG base directory rule: $XDG_CONFIG_HOME when it is an absolute path,
    // else ~/.config.
    if (isAbsolutePath(configHome))
        return joined(configHome, "kelvo/Alarm.dat");
    if (isAbsolutePath(home))
        return joined(home, ".config/kelvo/Alarm.dat");
    return "~/.config/kelvo/Alarm.dat";
}

std::string runningProgramFile()
{
    std::string program(PATH_MAX, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
        if (length < 0)
            break;
        if (static_cast<std::size_t>(length) < program.size()) {
            program.resize(static_cast<std::size_t>(length));
            return program;
        }
        program.resize(program.size() * 2);
    }
    // Without /proc: the name the program was started by, as the kernel was given
    // it (argv[0] is whatever the starter chose to put there). A relative name is
    // resolved against the working directory, which the program never changes.
    const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    char* resolved = started ? ::realpath(started, nullptr) : nullptr;
    if (resolved == nullptr)
        return {};
    program = resolved;
    std::free(resolved);
    return program;
}

std::string alarmFileLocation(AlarmFilePlace place)
{
    if (place == AlarmFilePlace::BesideProgram)
        return alarmFilePathFor(place, runningProgramFile(), {}, {});
    return alarmFilePathFor(place, {}, environment("XDG_CONFIG_HOME"), homeDirectory());
}

std::string alarmFilePath(AlarmFilePlace place)
{
    const std::string path = alarmFileLocation(place);
    if (place == AlarmFilePlace::UserConfig && isAbsolutePath(path)) {
        // Directories that are there keep their modes; a failure shows when the
        // file cannot be created.
        const std::string kelvoDirectory = parentDirectory(path);
        ::mkdir(parentDirectory(kelvoDirectory).c_str(), 0700);
        ::mkdir(kelvoDirectory.c_str(), 0700);
    }
    return path;
}

} // namespace kelvo
