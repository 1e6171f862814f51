#include "monitor/Tip.h"

namespace kelvo {

std::string buildTip(std::string_view sys, std::string_view usr, std::string_view gdi)
{
    std::string tip;
    tip.reserve(4 + sys.size() + 6 + usr.size() + 5 + gdi.size());
    tip.append("Sys:").append(sys).append(" User:").append(usr).append(" GDI:").append(gdi);
    return tip;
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
