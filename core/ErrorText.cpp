#include "core/ErrorText.h"

#include "core/Utf8.h"

#include <cstddef>
#include <new>
#include <stdexcept>

namespace kelvo {

namespace {

constexpr std::size_t longestShown = 1000;
constexpr std::size_t keptEachSide = 400;

// Cuts out the middle of a long text, on character boundaries.
std::string shortened(const std::string& message)
{
    if (message.size() <= longestShown)
        return message;
    std::size_t headEnd = keptEachSide;
    while (headEnd > 0 && isUtf8Continuation(message[headEnd]))
        --headEnd;
    std::size_t tailStart = message.size() - keptEachSide;
    while (tailStart < message.size() && isUtf8Continuation(message[tailStart]))
        ++tailStart;
    return message.substr(0, headEnd) + "\u2026" + message.substr(tailStart);
}

} // namespace

std::string reportText(std::string message)
{
    message = shortened(message);
    // Any byte of a multi-byte UTF-8 character is above '.', as the character is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

std::string errorMessage(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
        dynamic_cast<const std::length_error*>(&error) != nullptr)
        return "Zu wenig Arbeitsspeicher";
    return error.what();
}

} // namespace kelvo
