#pragma once

#include <vector>

namespace kelvo {

/// One flag per decade of thresholds (decade = threshold div 10, rounded toward
/// zero). A set flag means: this decade has raised its alarm and no hidden tick
/// has seen the reading back at or above one of its thresholds since. Decades
/// outside 0..9 (hand-edited files) get flags of their own like any other.
class AlarmFlags {
public:
    bool test(int decade) const;
    void set(int decade);
    void clear(int decade);
    /// The decades whose flag is set, in rising order.
    const std::vector<int>& setDecades() const { return set_; }

private:
    std::vector<int> set_;
};

} // namespace kelvo
