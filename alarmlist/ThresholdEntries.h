#pragma once

#include <string_view>

namespace kelvo {

/// Read access to the threshold list in its shown (sorted) order.
class ThresholdEntries {
public:
    virtual ~ThresholdEntries() = default;
    virtual int count() const = 0;
    /// UTF-8 text of entry i, 0 <= i < count(); valid until the list changes.
    virtual std::string_view text(int i) const = 0;
};

} // namespace kelvo
