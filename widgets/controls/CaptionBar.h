#pragma once

#include <QString>
#include <QWidget>
#include <array>

namespace kelvo {

/// The window's own caption bar: a blue-to-red gradient (navy to maroon while the
/// window is inactive), the caption text centred in pieces and a close box at the
/// right. Dragging the bar moves the window.
class CaptionBar : public QWidget {
    Q_OBJECT

public:
    /// The pieces are painted in order: the company in bold italic, the
    /// application name and the caption proper.
    CaptionBar(QString company, QString applicationName, QString caption,
               QWidget* parent = nullptr);

    /// The pieces joined with blanks, empty ones left out: the window's caption.
    QString caption() const;

    /// Where the close box sits, in bar coordinates.
    QRect closeBoxRect() const;

signals:
    void closeClicked();

protected:
    /// Bits per pixel of the screen the bar is on; few colours get a plain bar.
    virtual int screenDepth() const;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintBackground(QPainter& p, bool active) const;
    void paintText(QPainter& p, bool active) const;
    void paintCloseBox(QPainter& p) const;
    QFont pieceFont(int piece) const;

    std::array<QString, 3> pieces_;
    bool closeTracking_ = false;
    bool closePressed_ = false;
};

} // namespace kelvo
