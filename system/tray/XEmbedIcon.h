#pragma once

#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QMenu;

namespace kelvo {

class XEmbedTray;

/// The icon in an XEmbed tray: a small window of its own that the tray takes in,
/// showing the gauge picture and the tip. The right button opens the menu, a
/// double-click of the left one carries out its default entry, a single click
/// does nothing.
class XEmbedIcon : public QWidget {
    Q_OBJECT

public:
    explicit XEmbedIcon(XEmbedTray& tray);

    void setPicture(const QIcon& picture);
    /// A tip already on screen is given the new text in place.
    void setTip(const QString& tip);
    void setMenu(QMenu* menu) { menu_ = menu; }

    /// Puts the icon into the tray there is now (again into a tray that
    /// restarted), or takes it out where there is none.
    void dock();
    /// Takes the icon out of the tray.
    void undock();
    /// Where the tray shows the icon, on the screen; empty while it shows none.
    QRect trayGeometry() const;

signals:
    void doubleClicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    XEmbedTray& tray_;
    /// The tray the window was given to; each tray gets a window of its own.
    quint32 dockedIn_ = 0;
    QIcon picture_;
    QMenu* menu_ = nullptr;
    QPoint tipAt_;
};

} // namespace kelvo
