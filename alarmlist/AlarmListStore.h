#pragma once

#include "alarmlist/ThresholdList.h"

#include <functional>
#include <string>
#include <vector>

namespace kelvo {

/// The list used when there is no threshold file: 10, 20, 30, 40, 50.
std::vector<std::string> defaultAlarmList();

/// Replaces the list's entries, through `replace`, by the file's when the file
/// exists; otherwise by the default list, which is then written to the file.
/// Errors are thrown (KelvoError); a failed read leaves the list as it was. A
/// relative path, which names a file whose place could not be found, counts as a
/// missing file that cannot be created.
void loadOrDefault(const std::string& path,
                   const std::function<void(const std::vector<std::string>&)>& replace);

/// Writes the list, in its order, to the file; to a relative path never (the
/// create error).
void saveAlarmList(const std::string& path, const ThresholdList& list);

} // namespace kelvo
