/*
 * Keeps what a tray reads as D-Bus properties and announces a new icon, tip or status by signal.
 * Setters store before they emit, so a tray that reads again on the signal finds the new value.
 * Calls from a tray go out as Qt signals for the owner to act on.
 */
#include "system/tray/StatusNotifierItemAdaptor.h"

#include <QCoreApplication>

namespace kelvo {

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(QObject* parent) : QObject(parent)
{
    registerDBusTrayTypes();
}

QString StatusNotifierItemAdaptor::id() const
{
    return QCoreApplication::applicationName();
}

void StatusNotifierItemAdaptor::setIcon(const QIcon& icon, const QString& name)
{
    pictures_ = dbusImages(icon);
    iconName_ = name;
    emit NewIcon();
    // Left out while "Active", as setNeedsAttention(true) announces the picture then.
    if (needsAttention())
        emit NewAttentionIcon();
}

void StatusNotifierItemAdaptor::setToolTip(const QString& text)
{
    tip_ = text;
    emit NewToolTip();
}

void StatusNotifierItemAdaptor::setNeedsAttention(bool needed)
{
    const QString status = needed ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
    if (status == status_)
        return;
    status_ = status;
    // A tray keeps what it read of the attention picture: it gets the one of now
    // before it turns to it.
    if (needed)
        emit NewAttentionIcon();
    emit NewStatus(status_);
}

void StatusNotifierItemAdaptor::Activate(int, int)
{
    emit activated();
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y)
{
    emit menuAsked(QPoint(x, y));
}

void StatusNotifierItemAdaptor::ProvideXdgActivationToken(const QString& token,
                                                          const QDBusMessage& call)
{
    // Without this QtDBus would send an empty reply when the slot returns, ahead of the receiver's
    // answer.
    call.setDelayedReply(true);
    emit tokenOffered(token, call);
}

} // namespace kelvo
