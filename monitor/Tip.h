#pragma once

#include <string>
#include <string_view>

namespace kelvo {

/// The tray icon's tip from the three reading texts:
/// "Sys:85 % User:79 % GDI:91 %".
std::string buildTip(std::string_view sys, std::string_view usr, std::string_view gdi);

/// What the tray shows of a tip: the part before the first '|', at most 63
/// characters of it (never cut inside a UTF-8 sequence).
std::string_view shownTip(std::string_view hint);

} // namespace kelvo
