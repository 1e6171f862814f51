#pragma once

#include <string>

namespace kelvo {

/// Where the three figures come from. Every call is a fresh read and gives the
/// figure as text: the whole percentage, a blank and a percent sign ("85 %").
/// A pool that cannot be read gives "0 %".
class ReadingsSource {
public:
    virtual ~ReadingsSource() = default;
    /// Free share of the memory for starting new work.
    virtual std::string freeSysRes() = 0;
    /// Free share of the kernel's task table.
    virtual std::string freeUsrRes() = 0;
    /// Free client slots of the X display.
    virtual std::string freeGdiRes() = 0;
};

} // namespace kelvo
