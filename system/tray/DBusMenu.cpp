/*
 * Serves a QMenu as a flat D-Bus menu and turns what the tray sends back into signals. Ids are
 * worked out from the menu's current actions on each call, so an id can mean another entry once
 * the menu has changed; the raised revision tells trays to ask again. Layout changes and clicks
 * are both gathered first, in a flag and in a list, and a zero timer tells them from the event
 * loop.
 */
#include "system/tray/DBusMenu.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace kelvo {

DBusMenu::DBusMenu(QMenu& menu, QObject* parent) : QObject(parent), menu_(menu)
{
    menu_.installEventFilter(this);
}

bool DBusMenu::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The flag lets the first change start the timer and the later ones ride along: five entries
    // added in a row raise the revision by one, not five.
    if (watched == &menu_ && !layoutChanged_ &&
        (type == QEvent::ActionAdded || type == QEvent::ActionChanged ||
         type == QEvent::ActionRemoved)) {
        layoutChanged_ = true;
        QTimer::singleShot(0, this, &DBusMenu::tellLayout);
    }
    return QObject::eventFilter(watched, event);
}

void DBusMenu::tellLayout()
{
    // Cleared before the signal, so that a change made by a receiver is announced in its turn.
    layoutChanged_ = false;
    ++revision_;
    emit LayoutUpdated(revision_, 0);
}

// With three entries, ids 1 to 3 give actions 0 to 2; 0, 4 and negative ids give null.
QAction* DBusMenu::entry(int id) const
{
    const QList<QAction*> actions = menu_.actions();
    return id >= 1 && id <= actions.size() ? actions[id - 1] : nullptr;
}

QVariantMap DBusMenu::properties(int id, const QStringList& names) const
{
    QVariantMap all;
    if (id == 0) {
        all[QStringLiteral("children-display")] = QStringLiteral("submenu");
    } else if (const QAction* action = entry(id)) {
        if (action->isSeparator()) {
            all[QStringLiteral("type")] = QStringLiteral("separator");
        } else {
            // The protocol marks the mnemonic with '_' where Qt uses '&'.
            QString label = action->text();
            // Underscores are doubled first, or those made from '&' would be doubled too: "&A_b"
            // becomes "&A__b" and then "_A__b".
            label.replace(QLatin1Char('_'), QStringLiteral("__"));
            label.replace(QLatin1Char('&'), QLatin1Char('_'));
            all[QStringLiteral("label")] = label;
            all[QStringLiteral("enabled")] = action->isEnabled();
        }
        all[QStringLiteral("visible")] = action->isVisible();
    }
    if (names.isEmpty())
        return all;
    QVariantMap asked;
    for (const QString& name : names) {
        if (all.contains(name))
            asked[name] = all[name];
    }
    return asked;
}

uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         DBusMenuLayout& layout)
{
    layout = DBusMenuLayout{parentId, properties(parentId, propertyNames), {}};
    // A negative depth asks for all levels. As entries have no children here, 1 and -1 give the
    // same layout.
    if (parentId == 0 && recursionDepth != 0) {
        for (int id = 1; id <= menu_.actions().size(); ++id)
            layout.children.append(DBusMenuLayout{id, properties(id, propertyNames), {}});
    }
    return revision_;
}

QList<DBusMenuItem> DBusMenu::GetGroupProperties(const QList<int>& ids,
                                                 const QStringList& propertyNames)
{
    DBusMenuItemList items;
    for (int id : ids) {
        if (id == 0 || entry(id) != nullptr)
            items.append(DBusMenuItem{id, properties(id, propertyNames)});
    }
    return items;
}

// Returns whether the id is known, not whether the event had an effect: a click on a disabled
// entry or a separator gives true and is dropped, and only an unknown id gives false, which
// EventGroup reports as an error.
bool DBusMenu::click(int id, const QString& eventId)
{
    if (id == 0) {
        if (eventId == QLatin1String("opened"))
            opening();
        return true;
    }
    QAction* action = entry(id);
    if (action == nullptr)
        return false;
    if (eventId != QLatin1String("clicked") || !action->isEnabled() || action->isSeparator() ||
        clicked_.contains(action))
        return true;
    // After the reply: "Ende" ends the program, and the tray must not wait for an
    // answer that never comes.
    if (clicked_.isEmpty())
        QTimer::singleShot(0, this, &DBusMenu::tell);
    clicked_.append(action);
    return true;
}

void DBusMenu::tell()
{
    // The list is emptied before the receivers run, so a click that arrives meanwhile starts a new
    // list and a new timer. The pointers turn null for actions deleted since the click.
    const QList<QPointer<QAction>> entries = std::exchange(clicked_, {});
    for (const QPointer<QAction>& entry : entries) {
        if (entry)
            emit clicked(entry);
    }
}

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    click(id, eventId);
}

QList<int> DBusMenu::EventGroup(const QList<DBusMenuEvent>& events)
{
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        if (!click(event.id, event.eventId))
            idErrors.append(event.id);
    }
    return idErrors;
}

bool DBusMenu::AboutToShow(int id)
{
    if (id == 0)
        opening();
    // False tells the tray that it need not fetch the layout again before showing the menu;
    // changes are announced by LayoutUpdated.
    return false;
}

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    for (int id : ids) {
        if (id == 0)
            opening();
        else if (entry(id) == nullptr)
            idErrors.append(id);
    }
    return {};
}

void DBusMenu::opening()
{
    // As a menu shown on the screen does: what follows the moment a menu opens
    // (the window's place in front, say, before the tray's popup takes the
    // keyboard from it) follows this one too. A tray may announce one opening
    // both ways; once more changes nothing.
    emit menu_.aboutToShow();
}

} // namespace kelvo
