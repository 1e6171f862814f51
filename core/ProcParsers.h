#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvo {

/// Free share of the memory from the text of /proc/meminfo: MemAvailable
/// against MemTotal, or MemFree + Buffers + Cached on kernels without
/// MemAvailable. Only whole lines count; a missing figure or a zero total gives 0.
int memoryPercent(std::string_view meminfo);

/// All tasks of the system from the text of /proc/loadavg: the number after
/// the slash ("0.69 0.27 0.13 1/121 6332" gives 121).
std::optional<std::uint64_t> taskCount(std::string_view loadavg);

/// The one whole number a file such as /proc/sys/kernel/pid_max holds; blanks
/// around it are allowed, anything else is not.
std::optional<std::uint64_t> wholeNumber(std::string_view text);

/// Free share of the kernel's task table from the texts of /proc/loadavg,
/// threads-max and pid_max: the smaller of the two limits bounds the tasks.
/// A text that cannot be parsed gives 0.
int taskPercent(std::string_view loadavg, std::string_view threadsMax, std::string_view pidMax);

} // namespace kelvo
