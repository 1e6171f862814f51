#pragma once

#include "core/KelvoError.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvo {

/// Reads a whole number the way the thresholds have always been read: any blanks
/// in front, an optional '+' or '-', then decimal digits or '$' and hexadecimal
/// digits, nothing after, within the signed 32-bit range. Anything else, the empty
/// text too, gives no value.
std::optional<std::int32_t> tryStrToInt(std::string_view text);

/// The error for a text that is not a whole number:
/// "'<text>' ist kein gültiger Integerwert".
KelvoError notAnInteger(std::string_view text);

/// As tryStrToInt, but a text that is not a whole number throws KelvoError
/// "'<text>' ist kein gültiger Integerwert".
std::int32_t strToInt(std::string_view text);

} // namespace kelvo
