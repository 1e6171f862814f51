#pragma once

#include <string>
#include <string_view>

namespace kelvo {

/// The text as valid UTF-8: each byte sequence that is not UTF-8 (a byte of a
/// path in another encoding, a character cut short) becomes one U+FFFD, the
/// largest such piece at a time, as Unicode recommends and most decoders do.
std::string validUtf8(std::string_view text);

} // namespace kelvo
