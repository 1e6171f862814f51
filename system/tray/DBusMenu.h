#pragma once

#include "system/tray/DBusTrayTypes.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QMenu;

namespace kelvo {

/// A menu shown by a tray over D-Bus (com.canonical.dbusmenu): the entries of a
/// QMenu, numbered from 1 in their order, 0 being the menu itself. The tray asks
/// for the layout and sends the clicks; each is told once the reply has gone, and
/// the clicks that came meanwhile (an event group among them) are told once an
/// entry, whatever their number. The protocol knows no default entry, so the
/// bold "Pegel-Blick" of the XEmbed tray's menu is a plain entry here. When the
/// QMenu's entries change, the layout's revision goes up and the trays are told,
/// once for all the changes of one turn of the event loop.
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

signals:
    /// An entry was clicked; its action is the receiver's to carry out.
    void clicked(QAction* entry);
    /// To the trays: the layout below `parent` is now at `revision`.
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* entry(int id) const;
    QVariantMap properties(int id, const QStringList& names) const;
    bool click(int id, const QString& eventId);
    void opening();
    void tell();
    void tellLayout();

    QMenu& menu_;
    uint revision_ = 1;
    bool layoutChanged_ = false;
    /// The entries clicked since the clicks were last told, each once.
    QList<QPointer<QAction>> clicked_;
};

} // namespace kelvo
