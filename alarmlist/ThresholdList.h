#pragma once

#include "alarmlist/ThresholdEntries.h"

#include <string>
#include <vector>

namespace kelvo {

/// The threshold list as the file operations change it. The list keeps its
/// entries sorted itself, whatever order they arrive in.
class ThresholdList : public ThresholdEntries {
public:
    /// Replaces every entry by the given ones (UTF-8 texts).
    virtual void replaceAll(const std::vector<std::string>& entries) = 0;
};

} // namespace kelvo
