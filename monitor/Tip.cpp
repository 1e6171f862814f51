#include "monitor/Tip.h"

#include "core/Utf8.h"

namespace kelvo {

void buildTip(std::string& tip, std::string_view sys, std::string_view usr, std::string_view gdi)
{
    tip.clear();
    tip.append("Sys:").append(sys).append(" User:").append(usr).append(" GDI:").append(gdi);
}

// The result is a view into hint's own characters, so it must not outlive them.
std::string_view shownTip(std::string_view hint)
{
    constexpr int maxCharacters = 63;
    hint = hint.substr(0, hint.find('|'));
    int characters = 0;
    for (std::size_t i = 0; i < hint.size(); ++i) {
        // Only first bytes count, so the cut falls where the 64th character begins.
        if (!isUtf8Continuation(hint[i]) && ++characters > maxCharacters)
            return hint.substr(0, i);
    }
    return hint;
}

} // namespace kelvo
