#include "system/tray/XEmbedIcon.h"

#include "system/tray/XEmbedTray.h"

#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace kelvo {

XEmbedIcon::XEmbedIcon(XEmbedTray& tray)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint),
      tray_(tray)
{
    // Qt's X11 platform makes a window of this name as a tray icon: in the visual
    // the tray asks for, and painted over the tray's own background where that
    // visual has no alpha channel, as Qt's own tray icon is.
    setObjectName(QStringLiteral("QSystemTrayIconSys"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    // A tray sizes its icons itself; this is the common slot until it does.
    const QSize slot(22, 22);
    setGeometry(QRect(QPoint(0, 0), slot));
    setMinimumSize(slot);
    setMouseTracking(true);
}

void XEmbedIcon::setPicture(const QIcon& picture)
{
    picture_ = picture;
    update();
}

void XEmbedIcon::setTip(const QString& tip)
{
    if (QToolTip::isVisible() && QToolTip::text() == toolTip())
        QToolTip::showText(tipAt_, tip);
    setToolTip(tip);
}

void XEmbedIcon::dock()
{
    const quint32 tray = tray_.manager();
    if (tray == 0) {
        undock();
        return;
    }
    if (tray == dockedIn_ && isVisible())
        return;
    // A window the tray that went had taken is not given to the next one: the
    // server handed it back to the root window when that tray ended.
    undock();
    createWinId();
    tray_.dock(static_cast<quint32>(winId()));
    dockedIn_ = tray;
    show();
}

void XEmbedIcon::undock()
{
    if (testAttribute(Qt::WA_WState_Created)) {
        hide();
        destroy();
    }
    dockedIn_ = 0;
}

QRect XEmbedIcon::trayGeometry() const
{
    return isVisible() ? QRect(mapToGlobal(QPoint(0, 0)), size()) : QRect();
}

bool XEmbedIcon::event(QEvent* event)
{
    // The tip opens where this says; a new text for it is shown at the same place.
    if (event->type() == QEvent::ToolTip)
        tipAt_ = static_cast<QHelpEvent*>(event)->globalPos();
    return QWidget::event(event);
}

void XEmbedIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    picture_.paint(&painter, rect());
}

void XEmbedIcon::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && menu_ != nullptr)
        menu_->popup(event->globalPosition().toPoint());
}

void XEmbedIcon::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace kelvo
