#include "system/readings/ScriptedReadings.h"

#include "core/FileDescriptor.h"
#include "core/ReadingText.h"
#include "core/ScriptedFigures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kelvo {

ScriptedReadings::ScriptedReadings(std::string path) : path_(std::move(path)) {}

std::string ScriptedReadings::freeSysRes()
{
    return reading(0);
}

std::string ScriptedReadings::freeUsrRes()
{
    return reading(1);
}

std::string ScriptedReadings::freeGdiRes()
{
    return reading(2);
}

std::string ScriptedReadings::reading(std::size_t index)
{
    // Opened anew for every read: a test replaces the file by renaming another
    // one over it. Only a regular file is read, so that a FIFO or a device
    // named there cannot hold up the tick; without O_NONBLOCK the open of a FIFO
    // alone would wait for a writer.
    const FileDescriptor file(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return readingText(0);
    // Three small numbers; what stands beyond the first few kilobytes is not read.
    char text[4096];
    const ssize_t length = ::pread(file.get(), text, sizeof text, 0);
    if (length <= 0)
        return readingText(0);
    const std::string_view figures(text, static_cast<std::size_t>(length));
    if (index < 2 && scriptedWord(figures, index) == "live")
        return readingText(index == 0 ? memory_.percent() : tasks_.percent());
    return readingText(scriptedFigure(figures, index));
}

} // namespace kelvo
