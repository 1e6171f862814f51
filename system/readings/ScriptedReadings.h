#pragma once

#include "core/ReadingsSource.h"
#include "system/readings/MemoryPool.h"
#include "system/readings/TaskPool.h"

#include <cstddef>
#include <string>

namespace kelvo {

/// Readings a test writes into a file as three whole numbers "S U G",
/// separated by blanks or newlines. Every read takes the file as it is then;
/// anything but a regular file, a file that cannot be read, or a number that
/// cannot be parsed (scriptedFigure) gives "0 %". The word "live" in place of
/// the system or user figure gives this machine's own reading of it, so that a
/// test can watch the real figure in the whole program.
class ScriptedReadings : public ReadingsSource {
public:
    explicit ScriptedReadings(std::string path);

    std::string freeSysRes() override;
    std::string freeUsrRes() override;
    std::string freeGdiRes() override;

private:
    std::string reading(std::size_t index);

    std::string path_;
    MemoryPool memory_;
    TaskPool tasks_;
};

} // namespace kelvo
