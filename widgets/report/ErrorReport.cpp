#include "widgets/report/ErrorReport.h"

#include "core/ErrorText.h"
#include "core/ScreenFit.h"

#include <QEvent>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <utility>

namespace kelvo {

namespace {

/// The report box, placed where the user looks: centred over the window it belongs
/// to while that is on screen, else in the middle of the screen; moved just enough
/// to show whole on the screen's free area, its top-left corner kept on it where
/// the box is larger.
class ReportBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        // The box knows its size only once the message box has laid itself out.
        QMessageBox::showEvent(event);
        if (event->spontaneous())
            return;
        const QWidget* owner = parentWidget();
        const QScreen* screen = owner != nullptr ? owner->screen() : this->screen();
        const QRect free = screen->availableGeometry();
        const bool ownerOnScreen = owner != nullptr && owner->isVisible() && !owner->isMinimized();
        QRect place(QPoint(), frameGeometry().size());
        place.moveCenter((ownerOnScreen ? owner->frameGeometry() : free).center());
        const ScreenPoint fitted = fitOnScreen(
            {place.x(), place.y(), place.width(), place.height()},
            {free.x(), free.y(), free.width(), free.height()}, screen->devicePixelRatio());
        move(fitted.x, fitted.y);
    }
};

} // namespace

ErrorReport::ErrorReport(QString caption, QObject* parent)
    : QObject(parent), caption_(std::move(caption))
{}

ErrorReport::~ErrorReport()
{
    delete box_.data();
}

void ErrorReport::keepAbove(QWidget* window)
{
    owner_ = window;
    window->installEventFilter(this);
}

bool ErrorReport::report(const std::string& message)
{
    if (isOpen())
        return false;
    const std::string text = reportText(message);
    shown_.push_back(text);

    // A child of the window, and on top like it: the window manager keeps the box
    // above it, and only the window is blocked, not the tray icon and its menu.
    auto* box = new ReportBox(QMessageBox::NoIcon, caption_, QString::fromStdString(text),
                              QMessageBox::Ok, owner_);
    box->setIconPixmap(stopPicture(*box));
    box->setObjectName(QStringLiteral("ErrorReport"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(owner_ ? Qt::WindowModal : Qt::ApplicationModal);
    // After the modality, which sets the window flags anew.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    connect(box, &QObject::destroyed, this, [this] { emit closed(); });
    box_ = box;
    box->installEventFilter(this);
    box->show();
    bringForward();
    emit opened();
    return true;
}

QPixmap ErrorReport::stopPicture(const QWidget& box)
{
    // Drawn once: the message box's own stop icon is scaled anew for every box, and
    // Qt keeps each copy.
    const qreal ratio = box.devicePixelRatio();
    if (stopPicture_.isNull() || stopRatio_ != ratio) {
        QStyle* style = box.style();
        const int side = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        stopPicture_ = style->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, &box)
                           .pixmap(QSize(side, side), ratio);
        stopRatio_ = ratio;
    }
    return stopPicture_;
}

void ErrorReport::bringForward()
{
    // Minimised by the window manager, the box would be out of reach.
    if (box_->isMinimized())
        box_->setWindowState(box_->windowState() & ~Qt::WindowMinimized);
    box_->raise();
    box_->activateWindow();
}

bool ErrorReport::eventFilter(QObject* watched, QEvent* event)
{
    // The window takes no input while the box is open: when it is shown or clicked,
    // the keyboard goes to the box. A box on its way out (closed, not yet deleted)
    // is left alone.
    if (watched == owner_ && event->type() == QEvent::WindowActivate && isOpen() &&
        box_->isVisible())
        bringForward();
    // A window manager minimises the box with the window it belongs to. Once the
    // window is hidden there is nothing left to bring the box back from: it comes
    // back on the screen by itself, whichever of the two the program learns first.
    // Only the window and the box are watched; the box is told apart without a
    // cast, since it may be half destroyed already.
    const bool ownerHidden = event->type() == QEvent::Hide && watched == owner_;
    const bool boxMinimised = event->type() == QEvent::WindowStateChange && watched != owner_;
    if ((ownerHidden || boxMinimised) && isOpen())
        QTimer::singleShot(0, this, [this] {
            if (isOpen() && box_->isVisible() && box_->isMinimized() && owner_ &&
                !owner_->isVisible())
                bringForward();
        });
    return QObject::eventFilter(watched, event);
}

} // namespace kelvo
