// The threshold file's bytes as anyone may have left them.
#include "alarmlist/AlarmFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto entries = kelvo::parseAlarmText(bytes);
    for (const auto& entry : entries) {
        if (entry.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
            std::abort();
    }
    // What was read is written back byte for byte the same way it reads.
    if (kelvo::parseAlarmText(kelvo::formatAlarmText(entries)) != entries)
        std::abort();
    return 0;
}
