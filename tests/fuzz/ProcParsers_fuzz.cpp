// The /proc texts the readings come from, as any kernel may write them. The input
// is also cut at NUL bytes into the three texts of the task reading.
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

    std::array<std::string_view, 3> parts;
    for (auto& part : parts) {
        const auto end = text.find('\0');
        part = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    const int tasks = kelvo::taskPercent(parts[0], parts[1], parts[2]);
    if (tasks < 0 || tasks > 100)
        std::abort();
    return 0;
}
