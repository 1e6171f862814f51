/*
 * Chooses between the threshold file and the built-in defaults, and sends both the first save of
 * those defaults and later saves through one path check, so that a relative path never reaches
 * writeAlarmFile.
 */
#include "alarmlist/AlarmListStore.h"

#include "alarmlist/AlarmFile.h"
#include "alarmlist/AlarmFilePath.h"
#include "core/KelvoError.h"

namespace kelvo {

namespace {

void write(const std::string& path, const std::vector<std::string>& entries)
{
    if (!isAbsolutePath(path))
        throw KelvoError("Datei " + path + " kann nicht erstellt werden");
    writeAlarmFile(path, entries);
}

} // namespace

std::vector<std::string> defaultAlarmList()
{
    return {"10", "20", "30", "40", "50"};
}

void loadOrDefault(const std::string& path,
                   const std::function<void(const std::vector<std::string>&)>& replace)
{
    if (isAbsolutePath(path) && alarmFileExists(path)) {
        replace(readAlarmFile(path));
        return;
    }
    // Already in order, so the list holds exactly what is written.
    const auto defaults = defaultAlarmList();
    // The defaults are handed over before the write, so they are in place even when the file
    // cannot be created and the write throws.
    replace(defaults);
    write(path, defaults);
}

void saveAlarmList(const std::string& path, const ThresholdList& list)
{
    write(path, list.texts());
}

} // namespace kelvo
