#pragma once

namespace kelvo {

/// True for the bytes after the first of a multi-byte UTF-8 character (10xxxxxx):
/// text may be cut before any other byte without splitting a character.
constexpr bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace kelvo
