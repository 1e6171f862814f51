#include "monitor/Tip.h"

namespace kelvo {

void buildTip(std::string& tip, std::string_view sys, std::string_view usr, std::string_view gdi)
{
    tip.clear();
    tip.append("Sys:").append(sys).append(" User:").append(usr).append(" GDI:").append(gdi);
}

std::string_view shownTip(std::string_view hint)
{
    constexpr int maxCharacters = 63;
    hint = hint.substr(0, hint.find('|'));
    int characters = 0;
    for (std::size_t i = 0; i < hint.size(); ++i) {
        const auto byte = static_cast<unsigned char>(hint[i]);
        const bool startsCharacter = (byte & 0xC0) != 0x80;
        if (startsCharacter && ++characters > maxCharacters)
            return hint.substr(0, i);
    }
    return hint;
}

} // namespace kelvo
