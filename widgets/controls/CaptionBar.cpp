/*
 * Paints a window's caption bar and turns mouse input on it into a window move or a close request.
 * Each paint reads the window's active state afresh and lays down background, text and close box
 * in that order, later layers covering earlier ones. closeBoxRect() is the shared geometry: it
 * limits the text, places the box and decides hits. A press in the box starts tracking, moves
 * switch its pressed look, and the release decides whether closeClicked is emitted.
 */
#include "widgets/controls/CaptionBar.h"

#include "widgets/controls/CaptionGradient.h"
#include "widgets/controls/CaptionLayout.h"
#include "widgets/controls/ControlAccessibility.h"
#include "widgets/controls/Edge.h"
#include "widgets/controls/Fonts.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <utility>

namespace kelvo {

namespace {

constexpr Rgb activeLeft{0, 0, 255};
constexpr Rgb activeRight{255, 0, 0};
constexpr Rgb inactiveLeft{0, 0, 128};
constexpr Rgb inactiveRight{128, 0, 0};

constexpr QSize closeBoxSize(16, 14);
constexpr int closeBoxMargin = 2;

} // namespace

CaptionBar::CaptionBar(QString company, QString applicationName, QString caption, QWidget* parent)
    : QWidget(parent), pieces_{std::move(company), std::move(applicationName), std::move(caption)}
{
    // Qt no longer clears the widget before a paint, so paintBackground has to cover the whole
    // rectangle in both its branches.
    setAttribute(Qt::WA_OpaquePaintEvent);
    provideControlAccessibility();
}

QString CaptionBar::caption() const
{
    // Empty pieces are dropped before joining, so "A", "" and "C" give "A C" with a single blank.
    QStringList words;
    for (const QString& piece : pieces_) {
        if (!piece.isEmpty())
            words << piece;
    }
    return words.join(QLatin1Char(' '));
}

QRect CaptionBar::closeBoxRect() const
{
    // In a bar 200 wide and 18 high the box starts at x = 200 - 2 - 16 = 182 and y = (18 - 14) / 2
    // = 2.
    return {QPoint(width() - closeBoxMargin - closeBoxSize.width(),
                   (height() - closeBoxSize.height()) / 2),
            closeBoxSize};
}

int CaptionBar::screenDepth() const
{
    const QScreen* s = screen();
    // Without a screen the depth counts as 0, which leads to the plain fill.
    return s ? s->depth() : 0;
}

bool CaptionBar::event(QEvent* event)
{
    // The colours depend on the window's active state, so a change of it needs a repaint; the
    // event still goes on to QWidget.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QWidget::event(event);
}

void CaptionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool active = window()->isActiveWindow();
    paintBackground(p, active);
    paintText(p, active);
    paintCloseBox(p);
}

void CaptionBar::paintBackground(QPainter& p, bool active) const
{
    const int depth = screenDepth();
    // At a depth of exactly 8 an active bar still gets the gradient while an inactive one is
    // filled plainly.
    if (active ? depth < 8 : depth <= 8) {
        p.fillRect(rect(), active ? palette().color(QPalette::Active, QPalette::Highlight)
                                  : palette().color(QPalette::Inactive, QPalette::Dark));
        return;
    }
    const Rgb left = active ? activeLeft : inactiveLeft;
    const Rgb right = active ? activeRight : inactiveRight;
    for (int band = 0; band < captionBands; ++band) {
        const BandColumns columns = captionBandColumns(band, width());
        const Rgb c = captionBandColour(left, right, band);
        p.fillRect(columns.x0, 0, columns.x1 - columns.x0, height(),
                   QColor(c.red, c.green, c.blue));
    }
}

QFont CaptionBar::pieceFont(int piece) const
{
    QFont font = msSansSerif(textPixelSize, true);
    font.setItalic(piece == 0);
    return font;
}

void CaptionBar::paintText(QPainter& p, bool active) const
{
    // pieces_ is indexed up to captionPieces here, so that constant and the array's size must
    // agree.
    std::array<std::string, captionPieces> texts;
    for (int i = 0; i < captionPieces; ++i)
        texts[i] = pieces_[i].toStdString();
    const CaptionLayout layout =
        layoutCaption(closeBoxRect().left(), texts, [this](int piece, const std::string& text) {
            // Measured with the same font that draws the piece below; otherwise the widths in the
            // layout would not fit the painted text.
            return QFontMetrics(pieceFont(piece)).horizontalAdvance(QString::fromStdString(text));
        });

    p.setPen(active ? QColor(Qt::white) : QColor(128, 128, 128));
    for (int i = 0; i < captionPieces; ++i) {
        const CaptionPiece& piece = layout.pieces[i];
        if (!piece.shown)
            continue;
        // The last piece is drawn from the layout's lastText, not from pieces_, so the layout has
        // the say over its wording.
        const QString text =
            i == captionPieces - 1 ? QString::fromStdString(layout.lastText) : pieces_[i];
        p.setFont(pieceFont(i));
        p.drawText(QRect(piece.x, 0, piece.width, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
    }
}

void CaptionBar::paintCloseBox(QPainter& p) const
{
    const QPalette& pal = palette();
    const QRect box = closeBoxRect();
    p.fillRect(box, pal.color(QPalette::Button));
    if (closePressed_) {
        drawEdge(p, box, pal.color(QPalette::Shadow), pal.color(QPalette::Light));
        drawEdge(p, box.adjusted(1, 1, -1, -1), pal.color(QPalette::Dark),
                 pal.color(QPalette::Midlight));
    } else {
        drawEdge(p, box, pal.color(QPalette::Light), pal.color(QPalette::Shadow));
        drawEdge(p, box.adjusted(1, 1, -1, -1), pal.color(QPalette::Midlight),
                 pal.color(QPalette::Dark));
    }

    // An x of two-pixel strokes, 8 by 7, nudged down and right while pressed.
    const int shift = closePressed_ ? 1 : 0;
    // The 16 by 14 box leaves 4 pixels on either side of the x, 3 above it and 4 below.
    const int left = box.left() + 4 + shift;
    const int top = box.top() + 3 + shift;
    for (int step = 0; step <= 6; ++step) {
        p.fillRect(left + step, top + step, 2, 1, Qt::black);
        p.fillRect(left + 6 - step, top + step, 2, 1, Qt::black);
    }
}

void CaptionBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (closeBoxRect().contains(event->position().toPoint())) {
        closeTracking_ = true;
        closePressed_ = true;
        update(closeBoxRect());
        return;
    }
    // There is no window handle until the native window exists; the move itself is run by the
    // window system.
    QWindow* handle = window()->windowHandle();
    if (handle)
        handle->startSystemMove();
}

void CaptionBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!closeTracking_)
        return;
    const bool inside = closeBoxRect().contains(event->position().toPoint());
    // Repaints only when the pointer crosses the box's edge; leaving releases the look, but
    // tracking goes on, so coming back presses it again.
    if (inside != closePressed_) {
        closePressed_ = inside;
        update(closeBoxRect());
    }
}

void CaptionBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release that ends a press begun in the box can close.
    if (event->button() != Qt::LeftButton || !closeTracking_)
        return;
    closeTracking_ = false;
    closePressed_ = false;
    update(closeBoxRect());
    // Emitted last, when the state is already reset, so a slot finds the box released.
    if (closeBoxRect().contains(event->position().toPoint()))
        emit closeClicked();
}

} // namespace kelvo
