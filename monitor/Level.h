#pragma once

namespace kelvo {

/// The gauge level of a system reading: its tenth, 0..10.
constexpr int levelOf(int reading)
{
    const int level = reading / 10;
    return level < 0 ? 0 : (level > 10 ? 10 : level);
}

/// The level shown before the first tick: the full gauge.
constexpr int startLevel = 10;

} // namespace kelvo
