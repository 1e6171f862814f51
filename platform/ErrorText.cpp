#include "platform/ErrorText.h"

namespace kelvo {

std::string reportText(std::string message)
{
    // Any byte of a multi-byte UTF-8 character is above '.', as the character is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

} // namespace kelvo
