/*
 * Turns the whole percentages of three pools into text, asking the pool anew at each call.
 */
#include "system/readings/LinuxReadings.h"

#include "core/ReadingText.h"

#include <utility>

namespace kelvo {

LinuxReadings::LinuxReadings(const std::string& display, XClientSlots::ServerCheck serverRunning)
    : clientSlots_(display, std::move(serverRunning))
{}

std::string LinuxReadings::freeSysRes()
{
    return readingText(memory_.percent());
}

std::string LinuxReadings::freeUsrRes()
{
    return readingText(tasks_.percent());
}

// Shows the figure for 0 until the connection attempt begun in the constructor has succeeded.
std::string LinuxReadings::freeGdiRes()
{
    return readingText(clientSlots_.percent());
}

} // namespace kelvo
