/*
 * Checks a menu offered over D-Bus by calling its exported methods directly. Menu joins a QMenu,
 * the DBusMenu built on it and a spy on clicked; events go in through the calls, and told() runs
 * the event loop and hands out what the spy received. Clicks and layout changes are reported from
 * the event loop, so a test must let it run before looking at them, while aboutToShow comes within
 * the call.
 */
#include "system/tray/DBusMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The window's menu: "Pegel-Blick", "Alarm-Liste", a separator, "Ende" (ids 1..4).
struct Menu {
    Menu()
    {
        menu.addAction(QStringLiteral("Pegel-Blick"));
        menu.addAction(QStringLiteral("Alarm-Liste"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("Ende"));
    }

    // Ids start at 1 and the list at 0; id 0 is the root and has no entry here.
    QAction* entry(int id) const { return menu.actions()[id - 1]; }

    /// The entries told as clicked once the event loop has run.
    QList<QAction*> told()
    {
        QCoreApplication::processEvents();
        QList<QAction*> entries;
        for (const QList<QVariant>& call : clicked)
            entries.append(call.constFirst().value<QAction*>());
        // Cleared so that the next call gives just the clicks told after this one.
        clicked.clear();
        return entries;
    }

    // The order matters: the DBusMenu is built on the menu and the spy on the DBusMenu, and
    // destruction runs in reverse.
    QMenu menu;
    DBusMenu dbus{menu};
    QSignalSpy clicked{&dbus, &DBusMenu::clicked};
};

DBusMenuEvent click(int id)
{
    return DBusMenuEvent{id, QStringLiteral("clicked"), QDBusVariant(0), 0};
}

TEST(DBusMenu, AClickIsToldAfterTheCallHasReturned)
{
    Menu m;
    m.dbus.Event(2, QStringLiteral("clicked"), QDBusVariant(0), 0);
    EXPECT_EQ(m.clicked.count(), 0);
    EXPECT_EQ(m.told(), QList<QAction*>{m.entry(2)});
}

TEST(DBusMenu, AnEventGroupIsToldOnceAnEntryHoweverManyItsClicks)
{
    Menu m;
    QList<DBusMenuEvent> events;
    // 10,001 clicks on entry 1 and one on entry 4 come out as two, in the order of the first click
    // on each.
    for (int n = 0; n < 10000; ++n)
        events.append(click(1));
    events.append(click(4));
    events.append(click(1));
    EXPECT_TRUE(m.dbus.EventGroup(events).isEmpty());
    EXPECT_EQ(m.told(), (QList<QAction*>{m.entry(1), m.entry(4)}));
}

TEST(DBusMenu, ClicksThatComeBeforeTheFirstIsToldAreToldWithIt)
{
    Menu m;
    for (int n = 0; n < 2000; ++n)
        m.dbus.Event(1, QStringLiteral("clicked"), QDBusVariant(0), 0);
    EXPECT_EQ(m.told(), QList<QAction*>{m.entry(1)});
    // A click after that is a click of its own.
    m.dbus.Event(1, QStringLiteral("clicked"), QDBusVariant(0), 0);
    EXPECT_EQ(m.told(), QList<QAction*>{m.entry(1)});
}

TEST(DBusMenu, OnlyClicksOnEntriesThatCanBeChosenAreTold)
{
    Menu m;
    // Id 2 is now disabled, 3 is the separator and 9 does not exist; hovering over 4 is no click.
    // The reply lists just the unknown id, so a known entry that cannot be chosen is passed over
    // without an error.
    m.entry(2)->setEnabled(false);
    const QList<int> unknown =
        m.dbus.EventGroup({click(2), click(3), click(9), {4, QStringLiteral("hovered"), {}, 0}});
    EXPECT_EQ(unknown, QList<int>{9});
    EXPECT_TRUE(m.told().isEmpty());
}

// Trays announce an opening by the root's "opened" event, by AboutToShow, or both;
// the menu hears each as it hears its own showing, and nothing is clicked by it.
TEST(DBusMenu, ATrayOpeningTheMenuIsTheMenusAboutToShow)
{
    Menu m;
    QSignalSpy opened(&m.menu, &QMenu::aboutToShow);
    m.dbus.Event(0, QStringLiteral("opened"), QDBusVariant(0), 0);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_FALSE(m.dbus.AboutToShow(0)) << "the layout stays as it is";
    EXPECT_EQ(opened.count(), 2);
    QList<int> idErrors;
    m.dbus.AboutToShowGroup({0, 1}, idErrors);
    EXPECT_EQ(opened.count(), 3);
    EXPECT_TRUE(idErrors.isEmpty());
    EXPECT_TRUE(m.dbus
                    .EventGroup({{0, QStringLiteral("opened"), {}, 0},
                                 {0, QStringLiteral("closed"), {}, 0},
                                 {1, QStringLiteral("opened"), {}, 0}})
                    .isEmpty());
    EXPECT_EQ(opened.count(), 4) << "only the root's opening";
    m.dbus.AboutToShow(1);
    EXPECT_EQ(opened.count(), 4);
    EXPECT_TRUE(m.told().isEmpty());
}

TEST(DBusMenu, ChangesToTheEntriesAreToldOnceATurnWithTheNewRevision)
{
    Menu menu;
    QSignalSpy updated(&menu.dbus, &DBusMenu::LayoutUpdated);
    DBusMenuLayout before;
    // Asks for the layout below the root 0 to full depth (-1) with no filter on properties.
    const uint first = menu.dbus.GetLayout(0, -1, {}, before);

    // Two changes within one turn of the event loop must give a single signal.
    menu.entry(2)->setEnabled(false);
    menu.entry(4)->setText(QStringLiteral("Beenden"));
    QCoreApplication::processEvents();
    ASSERT_EQ(updated.size(), 1);
    const uint revision = updated.constFirst().constFirst().toUInt();
    EXPECT_GT(revision, first);
    // The second argument is the parent whose layout changed; 0 is the root, so the whole menu.
    EXPECT_EQ(updated.constFirst().constLast().toInt(), 0);

    DBusMenuLayout after;
    EXPECT_EQ(menu.dbus.GetLayout(0, -1, {}, after), revision);
    ASSERT_EQ(after.children.size(), 4);
    // Children count from 0, so index 1 is id 2 and index 3 is id 4.
    EXPECT_EQ(after.children[1].properties.value(QStringLiteral("enabled")), false);
    EXPECT_EQ(after.children[3].properties.value(QStringLiteral("label")),
              QStringLiteral("Beenden"));

    menu.menu.addAction(QStringLiteral("Neu"));
    QCoreApplication::processEvents();
    ASSERT_EQ(updated.size(), 2);
    EXPECT_GT(updated.constLast().constFirst().toUInt(), revision);
}

} // namespace
} // namespace kelvo
