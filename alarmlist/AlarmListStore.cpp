#include "alarmlist/AlarmListStore.h"

#include "alarmlist/AlarmFile.h"

namespace kelvo {

std::vector<std::string> defaultAlarmList()
{
    return {"10", "20", "30", "40", "50"};
}

void loadOrDefault(const std::string& path, ThresholdList& list)
{
    if (alarmFileExists(path)) {
        list.replaceAll(readAlarmFile(path));
        return;
    }
    list.replaceAll(defaultAlarmList());
    saveAlarmList(path, list);
}

void saveAlarmList(const std::string& path, const ThresholdEntries& list)
{
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        entries.emplace_back(list.text(i));
    writeAlarmFile(path, entries);
}

} // namespace kelvo
