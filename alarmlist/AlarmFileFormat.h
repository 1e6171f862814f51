#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

/// The entries of a threshold file's bytes. A line ends at CR, LF or CR LF; a NUL
/// byte ends the text; an empty line is an empty entry; a last line without a
/// line end is taken too. The bytes are 8-bit text in Windows code page 1252 and
/// come back as UTF-8.
std::vector<std::string> parseAlarmText(std::string_view bytes);

/// The bytes of a threshold file: each entry in code page 1252 followed by CR LF.
/// Exactly reverses parseAlarmText for the entries it gives.
std::string formatAlarmText(const std::vector<std::string>& entries);

} // namespace kelvo
