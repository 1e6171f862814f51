#pragma once

#include <string>

namespace kelvo {

/// What a system call's error number says, in German whatever the locale: the
/// log is German as the user interface is, and the C library's own texts follow
/// the locale (English in most). An unknown number is named as such.
std::string systemErrorText(int error);

} // namespace kelvo
