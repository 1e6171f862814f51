#pragma once

#include "core/ReadingsSource.h"

#include <cstddef>
#include <string>

namespace kelvo {

/// Readings a test writes into a file as three whole numbers "S U G",
/// separated by blanks or newlines. Every read takes the file as it is then;
/// anything but a regular file, a file that cannot be read, or a number that
/// cannot be parsed (scriptedFigure) gives "0 %".
class ScriptedReadings : public ReadingsSource {
public:
    explicit ScriptedReadings(std::string path);

    std::string freeSysRes() override;
    std::string freeUsrRes() override;
    std::string freeGdiRes() override;

private:
    std::string reading(std::size_t index) const;

    std::string path_;
};

} // namespace kelvo
