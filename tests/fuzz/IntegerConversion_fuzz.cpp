// A threshold entry's text as a hand-edited file may hold it.
#include "alarmlist/IntegerConversion.h"
#include "core/KelvoError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = kelvo::tryStrToInt(text);
    bool thrown = false;
    try {
        // Returning a number where tryStrToInt gave none aborts too, since an empty optional
        // equals no number.
        if (kelvo::strToInt(text) != value)
            std::abort();
    } catch (const kelvo::KelvoError&) {
        thrown = true;
    }
    // Exactly one must hold: a value or a throw.
    if (thrown == value.has_value())
        std::abort();
    // The number's plain decimal form must read back as the same number.
    if (value && kelvo::tryStrToInt(std::to_string(*value)) != value)
        std::abort();
    return 0;
}
