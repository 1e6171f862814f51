#pragma once

#include <stdexcept>

namespace kelvo {

/// A failure the user is told about through the error report. what() is the
/// German text as the user reads it (UTF-8), before the report adds a full stop.
class KelvoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kelvo
