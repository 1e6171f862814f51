#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QMessageBox;

namespace kelvo {

/// The application's error report: a message box with a stop icon, an OK button,
/// the application title as caption and the error's text. One report is open at a
/// time; a failure while one is open is not shown again on top of it. The box
/// blocks the window it is kept above (the whole program when there is none) but
/// not the caller: the event loop, the ticks and the tray icon go on while it is
/// open.
class ErrorReport : public QObject {
    Q_OBJECT

public:
    explicit ErrorReport(QString caption, QObject* parent = nullptr);
    ~ErrorReport() override;

    /// Reports an error (UTF-8 text as raised); returns whether a box was opened.
    bool report(const std::string& message);
    bool isOpen() const { return !box_.isNull(); }
    /// The window the box stays above and blocks while it is open; every other
    /// window of the program stays usable.
    void keepAbove(QWidget* window);
    /// The text of every report shown so far, in order, as shown.
    const std::vector<std::string>& shown() const { return shown_; }

signals:
    void opened();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bringForward();
    QPixmap stopPicture(const QWidget& box);

    QString caption_;
    QPointer<QWidget> owner_;
    QPointer<QMessageBox> box_;
    std::vector<std::string> shown_;
    QPixmap stopPicture_;
    qreal stopRatio_ = 0;
};

} // namespace kelvo
