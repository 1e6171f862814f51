#pragma once

#include <string>

namespace kelvo {

/// Keeps a failure that repeats tick after tick from being reported every second:
/// a failure is let through when it differs from the last one, or when a tick
/// succeeded in between.
class RepeatGate {
public:
    /// Whether a failure with this text should be reported now.
    bool letThrough(const std::string& failure);
    /// A tick ran to its end.
    void succeeded()
    {
        last_.clear();
        failing_ = false;
    }

private:
    std::string last_;
    bool failing_ = false;
};

} // namespace kelvo
