#include "platform/report/ErrorReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

std::vector<QMessageBox*> openBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible())
            boxes.push_back(box);
    }
    return boxes;
}

TEST(ErrorReport, OneStopBoxWithOkAtATime)
{
    ErrorReport report(QStringLiteral("Pegel-Blick \u00a9 2026 QUORVEL"));
    EXPECT_TRUE(report.report("Stream-Write-Fehler"));
    EXPECT_FALSE(report.report("Datei /x kann nicht erstellt werden")) << "one box at a time";

    auto boxes = openBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    QMessageBox* box = boxes[0];
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Pegel-Blick \u00a9 2026 QUORVEL"));
    EXPECT_EQ(box->text(), QStringLiteral("Stream-Write-Fehler."));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(report.isOpen());

    box->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    EXPECT_FALSE(report.isOpen());
    EXPECT_TRUE(report.report("'x' ist kein gültiger Integerwert"));
    EXPECT_EQ(report.shown(), (std::vector<std::string>{"Stream-Write-Fehler.",
                                                        "'x' ist kein gültiger Integerwert."}));
}

} // namespace
} // namespace kelvo
