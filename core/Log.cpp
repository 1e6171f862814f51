/*
 * Forwards messages through one shared, unsynchronized pointer; the sink is not owned here, so it
 * must outlive its installation, and passing null uninstalls it.
 */
#include "core/Log.h"

namespace kelvo {

namespace {

LogSink* installed = nullptr;

} // namespace

void setLogSink(LogSink* sink)
{
    installed = sink;
}

void logWarning(LogArea area, const std::string& text)
{
    if (installed != nullptr)
        installed->warning(area, text);
}

bool logDebugWanted(LogArea area)
{
    return installed != nullptr && installed->debugWanted(area);
}

void logDebug(LogArea area, const std::string& text)
{
    if (logDebugWanted(area))
        installed->debug(area, text);
}

} // namespace kelvo
