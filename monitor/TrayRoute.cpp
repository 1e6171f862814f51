#include "monitor/TrayRoute.h"

namespace kelvo {

TrayDecision decideTray(const TrayFacts& facts, TrayRoute current)
{
    using Watcher = TrayFacts::Watcher;
    using Item = TrayFacts::Item;
    TrayDecision decision;
    // Without a tray behind it a watcher shows nothing; without X11 the item is
    // offered anyway, so that it is there the moment a tray comes.
    decision.publish = facts.watcher == Watcher::WithHost ||
                       (facts.watcher == Watcher::WithoutHost && !facts.xembedPossible);
    if (decision.publish && facts.item == Item::Registered) {
        decision.route = TrayRoute::DBus;
    } else if (!facts.xembedPossible) {
        decision.route = TrayRoute::DBus;
    } else if (facts.watcher == Watcher::Asking ||
               (decision.publish && facts.item == Item::Registering)) {
        decision.route = current;
    } else {
        decision.route = TrayRoute::XEmbed;
    }
    return decision;
}

} // namespace kelvo
