/*
 * Checks as a table how decideTray() chooses where the tray icon goes and whether the item is to
 * be published. A row gives the state of the watcher and of the item, whether X11 is there and the
 * present route; the test compares both halves of the decision. The two can differ: an item may be
 * published while the icon is still on XEmbed or undecided.
 */
#include "monitor/TrayRoute.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Watcher = TrayFacts::Watcher;
using Item = TrayFacts::Item;

// current is the route before the decision and route the one after it, so a row is a single step
// and carries nothing over to the next.
struct Case {
    const char* what;
    TrayFacts facts;
    TrayRoute current;
    bool publish;
    TrayRoute route;
};

// Names for the third member of TrayFacts, so that the rows can be read.
constexpr bool x11 = true;
constexpr bool wayland = false;

// While a registration is on its way, the route stays as it was: undecided, XEmbed or D-Bus. On
// X11 the step to D-Bus waits for Registered, and a watcher without a host sends the icon back to
// XEmbed even if the item is registered. An overdue item stays published, which lets a late answer
// still move the icon. The Wayland rows end on D-Bus whatever the watcher's state, and publish is
// false where no watcher answers.
const Case cases[] = {
    // At start, on X11.
    {"the watcher has yet to answer",
     {Watcher::Asking, Item::Withdrawn, x11},
     TrayRoute::Undecided,
     false,
     TrayRoute::Undecided},
    {"no watcher",
     {Watcher::None, Item::Withdrawn, x11},
     TrayRoute::Undecided,
     false,
     TrayRoute::XEmbed},
    {"a watcher without a tray",
     {Watcher::WithoutHost, Item::Withdrawn, x11},
     TrayRoute::Undecided,
     false,
     TrayRoute::XEmbed},
    {"a watcher with a tray, the item not yet sent",
     {Watcher::WithHost, Item::Withdrawn, x11},
     TrayRoute::Undecided,
     true,
     TrayRoute::XEmbed},
    {"a watcher with a tray, the registration on its way",
     {Watcher::WithHost, Item::Registering, x11},
     TrayRoute::Undecided,
     true,
     TrayRoute::Undecided},
    {"the watcher took the item",
     {Watcher::WithHost, Item::Registered, x11},
     TrayRoute::Undecided,
     true,
     TrayRoute::DBus},
    // Trays that do not answer, or refuse.
    {"a hung watcher",
     {Watcher::Silent, Item::Withdrawn, x11},
     TrayRoute::Undecided,
     false,
     TrayRoute::XEmbed},
    {"the registration overdue",
     {Watcher::WithHost, Item::Overdue, x11},
     TrayRoute::Undecided,
     true,
     TrayRoute::XEmbed},
    {"the registration refused",
     {Watcher::WithHost, Item::Refused, x11},
     TrayRoute::Undecided,
     true,
     TrayRoute::XEmbed},
    {"an overdue answer comes at last",
     {Watcher::WithHost, Item::Registered, x11},
     TrayRoute::XEmbed,
     true,
     TrayRoute::DBus},
    // Trays that come and go while the icon is shown.
    {"a D-Bus tray comes: the icon stays until the item is taken",
     {Watcher::WithHost, Item::Registering, x11},
     TrayRoute::XEmbed,
     true,
     TrayRoute::XEmbed},
    {"a restarted watcher is asked: the icon stays",
     {Watcher::Asking, Item::Withdrawn, x11},
     TrayRoute::DBus,
     false,
     TrayRoute::DBus},
    {"the restarted watcher takes the item again",
     {Watcher::WithHost, Item::Registering, x11},
     TrayRoute::DBus,
     true,
     TrayRoute::DBus},
    {"the D-Bus tray goes, its watcher stays",
     {Watcher::WithoutHost, Item::Registered, x11},
     TrayRoute::DBus,
     false,
     TrayRoute::XEmbed},
    {"the watcher goes, or the bus",
     {Watcher::None, Item::Registered, x11},
     TrayRoute::DBus,
     false,
     TrayRoute::XEmbed},
    // Without X11 the D-Bus tray is the only one.
    {"Wayland: a watcher without a tray still gets the item",
     {Watcher::WithoutHost, Item::Withdrawn, wayland},
     TrayRoute::Undecided,
     true,
     TrayRoute::DBus},
    {"Wayland: no watcher",
     {Watcher::None, Item::Withdrawn, wayland},
     TrayRoute::Undecided,
     false,
     TrayRoute::DBus},
    {"Wayland: a hung watcher",
     {Watcher::Silent, Item::Withdrawn, wayland},
     TrayRoute::Undecided,
     false,
     TrayRoute::DBus},
};

TEST(TrayRoute, WhereTheIconGoes)
{
    for (const Case& c : cases) {
        const TrayDecision decision = decideTray(c.facts, c.current);
        EXPECT_EQ(decision.publish, c.publish) << c.what;
        EXPECT_EQ(decision.route, c.route) << c.what;
    }
}

} // namespace
} // namespace kelvo
