// The readings file of the test build, as a test (or a hand) may write it.
#include "core/ScriptedFigures.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t index = 0; index < 4; ++index) {
        const int figure = kelvo::scriptedFigure(text, index);
        if (figure < 0 || figure > 100)
            std::abort();
    }
    return 0;
}
