#include "alarmlist/AlarmListStore.h"

#include "alarmlist/AlarmFile.h"
#include "core/KelvoError.h"

namespace kelvo {

namespace {

// A relative path names a file whose place could not be found: it would land in
// whatever directory the program was started from, so it is never used.
bool located(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

} // namespace

std::vector<std::string> defaultAlarmList()
{
    return {"10", "20", "30", "40", "50"};
}

void loadOrDefault(const std::string& path, ThresholdList& list)
{
    if (located(path) && alarmFileExists(path)) {
        list.replaceAll(readAlarmFile(path));
        return;
    }
    list.replaceAll(defaultAlarmList());
    saveAlarmList(path, list);
}

void saveAlarmList(const std::string& path, const ThresholdEntries& list)
{
    if (!located(path))
        throw KelvoError("Datei " + path + " kann nicht erstellt werden");
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        entries.emplace_back(list.text(i));
    writeAlarmFile(path, entries);
}

} // namespace kelvo
