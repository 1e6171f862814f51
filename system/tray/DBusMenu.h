#pragma once

#include "system/tray/DBusTrayTypes.h"

#include <QObject>
#include <QStringList>

class QAction;
class QMenu;

namespace kelvo {

/// A menu shown by a tray over D-Bus (com.canonical.dbusmenu): the entries of a
/// QMenu, numbered from 1 in their order, 0 being the menu itself. The tray asks
/// for the layout and sends the clicks; a click carries out the entry's action
/// once the reply has gone. The protocol knows no default entry, so the bold
/// "Pegel-Blick" of the XEmbed tray's menu is a plain entry here.
class DBusMenu : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenu(QMenu& menu, QObject* parent = nullptr);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   kelvo::DBusMenuLayout& layout);
    QList<kelvo::DBusMenuItem> GetGroupProperties(const QList<int>& ids,
                                                  const QStringList& propertyNames);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<kelvo::DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

private:
    QAction* entry(int id) const;
    QVariantMap properties(int id, const QStringList& names) const;
    bool click(int id, const QString& eventId);

    QMenu& menu_;
};

} // namespace kelvo
