#pragma once

#include <string>

namespace kelvo {

/// Where a message of the layers below the application comes from. Each is a
/// logging category of its own (kelvo.readings, kelvo.file) that a user can
/// switch to debug for a bug report.
enum class LogArea { Readings, File };

/// Takes the messages of the layers that know no Qt; the application passes
/// them on to its log. Without one they go nowhere (tests, the fuzzers).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual bool debugWanted(LogArea area) const = 0;
    virtual void warning(LogArea area, const std::string& text) = 0;
    virtual void debug(LogArea area, const std::string& text) = 0;
};

/// Set once at start-up, before any thread that logs runs.
void setLogSink(LogSink* sink);

/// What a user must know of, in German.
void logWarning(LogArea area, const std::string& text);
/// Whether debug messages of an area are wanted: asked before one is built.
bool logDebugWanted(LogArea area);
void logDebug(LogArea area, const std::string& text);

} // namespace kelvo
