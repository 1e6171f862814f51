/*
 * Shows error messages in a modal box, one at a time, without blocking the caller: report()
 * returns at once, and closed() follows when the box is destroyed.
 */
#include "platform/report/ErrorReport.h"

#include "core/ErrorText.h"

#include <QMessageBox>
#include <utility>

namespace kelvo {

ErrorReport::ErrorReport(QString caption, QObject* parent)
    : QObject(parent), caption_(std::move(caption))
{}

ErrorReport::~ErrorReport()
{
    // The box has no parent to delete it. Deleting an open one still emits closed() from here.
    delete box_.data();
}

bool ErrorReport::report(const std::string& message)
{
    // A message that arrives while a box is open is dropped and not recorded in shown_.
    if (isOpen())
        return false;
    const std::string text = reportText(message);
    shown_.push_back(text);

    auto* box = new QMessageBox(QMessageBox::Critical, caption_, QString::fromStdString(text),
                                QMessageBox::Ok);
    box->setObjectName(QStringLiteral("ErrorReport"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // Closing deletes the box, whichever way it is closed, so its destruction stands for the end
    // of the report.
    connect(box, &QObject::destroyed, this, [this] { emit closed(); });
    box_ = box;
    box->show();
    box->raise();
    box->activateWindow();
    emit opened();
    return true;
}

} // namespace kelvo
