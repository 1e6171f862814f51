// The /proc and cgroup texts the readings come from, as any kernel may write them.
// The input is also cut at NUL bytes into the three texts of the task reading,
// the first two also taken as /proc/self/cgroup and the mount table.
#include "core/CgroupParsers.h"
#include "core/ProcParsers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    const int memory = kelvo::memoryPercent(text);
    if (memory < 0 || memory > 100)
        std::abort();
    kelvo::taskCount(text);
    if (const auto number = kelvo::wholeNumber(text)) {
        if (kelvo::wholeNumber(std::to_string(*number)) != number)
            std::abort();
    }

    if (const auto limit = kelvo::cgroupLimit(text)) {
        if (kelvo::cgroupLimit(std::to_string(*limit)) != limit)
            std::abort();
    }
    kelvo::statValue(text, "inactive_file");
    for (const std::string& level : kelvo::cgroupLevels(text)) {
        if (level.size() > text.size())
            std::abort();
    }

    std::array<std::string_view, 3> parts;
    for (auto& part : parts) {
        const auto end = text.find('\0');
        part = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    const int tasks = kelvo::taskPercent(parts[0], parts[1], parts[2]);
    if (tasks < 0 || tasks > 100)
        std::abort();
    for (const char* controller : {"pids", "memory"}) {
        if (const auto place = kelvo::cgroupPlace(parts[0], parts[1], controller)) {
            if (!place->group.empty() && place->group.front() != '/')
                std::abort();
        }
    }
    return 0;
}
