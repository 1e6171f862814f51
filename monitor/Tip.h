#pragma once

#include <string>
#include <string_view>

namespace kelvo {

/// Makes `tip` the tray icon's tip from the three reading texts:
/// "Sys:85 % User:79 % GDI:91 %". Built in place, so that a string kept from
/// tick to tick reuses its storage instead of allocating anew.
void buildTip(std::string& tip, std::string_view sys, std::string_view usr, std::string_view gdi);

/// What the tray shows of a tip: the part before the first '|', at most 63
/// characters of it (never cut inside a UTF-8 sequence).
std::string_view shownTip(std::string_view hint);

} // namespace kelvo
