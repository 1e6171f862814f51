/*
 * Tests the threshold list box without the window around it, driving its model and its selection
 * directly. Texts go in through assign() and insert(), rows are selected through the selection
 * model, and removeSelected() takes them out. The tests then check three things that have to
 * agree: the texts in order, the signals sent to the view and the current entry left behind.
 */
#include "window/FormLayout.h"
#include "window/ThresholdListBox.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Texts = std::vector<std::string>;

class ThresholdListBoxTest : public ::testing::Test {
protected:
    ThresholdListBoxTest() { box.setGeometry(layout::listBox1); }

    ThresholdListModel& model() { return box.thresholds(); }
    QModelIndex row(int i) { return model().index(i); }
    // One character per row, 'x' for selected: "x.x" selects rows 0 and 2. The selection is added
    // to, not replaced.
    void select(const char* pattern)
    {
        for (int i = 0; pattern[i] != '\0'; ++i) {
            if (pattern[i] == 'x')
                box.selectionModel()->select(row(i), QItemSelectionModel::Select);
        }
    }
    /// The texts the view shows, row by row.
    Texts shown()
    {
        Texts texts;
        for (int i = 0; i < model().rowCount(); ++i)
            texts.push_back(row(i).data().toString().toStdString());
        return texts;
    }

    ThresholdListBox box;
};

TEST_F(ThresholdListBoxTest, ViewFollowsEveryChangeOfTheList)
{
    // Checks every signal against what the model says before and after it.
    QAbstractItemModelTester tester(&model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);
    model().assign({"30", "10", "20", "20"});
    EXPECT_EQ(shown(), (Texts{"10", "20", "20", "30"}));
    model().insert("25");
    ASSERT_EQ(inserted.size(), 1);
    // The signal carries the first and last new row. 25 goes after 10, 20, 20 and so takes row 3.
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(inserted[0][2].toInt(), 3);
    model().insert("20");
    EXPECT_EQ(shown(), (Texts{"10", "20", "20", "20", "25", "30"}));
    // Rows 0, 2 and 5 hold 10, one of the three 20s and 30.
    select("x.x..x");
    box.removeSelected();
    EXPECT_EQ(shown(), (Texts{"20", "20", "25"}));
    EXPECT_EQ(shown(), model().list().texts());
    box.show();
    EXPECT_EQ(box.visualRect(row(1)).height(), layout::listItemHeight);
    EXPECT_EQ(box.visualRect(row(2)).top() - box.visualRect(row(1)).top(), layout::listItemHeight);
}

TEST_F(ThresholdListBoxTest, DeleteTakesEverySelectedEntryInOneChange)
{
    Texts texts;
    for (int i = 0; i < 200000; ++i)
        texts.push_back(std::to_string(10 + 10 * (i % 5)));
    model().assign(texts);
    QSignalSpy reset(&model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);

    box.removeSelected();
    EXPECT_EQ(model().rowCount(), 200000) << "nothing selected, nothing removed";
    EXPECT_EQ(reset.size(), 0);

    // Three of the five values, in three blocks.
    box.selectionModel()->select(QItemSelection(row(0), row(39999)), QItemSelectionModel::Select);
    // These rows hold 30 and 40. With the 10s gone too, 20 and 50 remain, 2 * 40000 rows.
    box.selectionModel()->select(QItemSelection(row(80000), row(159999)),
                                 QItemSelectionModel::Select);
    box.removeSelected();
    EXPECT_EQ(model().rowCount(), 80000);
    EXPECT_EQ(shown().front(), "20");
    EXPECT_EQ(shown().back(), "50");

    box.selectAll();
    box.removeSelected();
    EXPECT_EQ(model().rowCount(), 0);
    // One reset for each removal that had a selection, and no row signals, however many rows went.
    EXPECT_EQ(reset.size(), 2);
    EXPECT_EQ(removed.size(), 0);
}

TEST_F(ThresholdListBoxTest, CurrentEntryEndsWhereDeletingOneByOneLeftIt)
{
    struct Case {
        const char* selected;
        int current;
        const char* after;
    };
    // A removed current entry passes to the nearest remaining one above, or else to the first
    // below: "x.xx." at 40 gives 20, "xx..." at 20 gives 30.
    const Case cases[] = {
        {"..x..", 2, "20"}, {"xx...", 1, "30"}, {"x.xx.", 3, "20"}, {"xx.xx", 4, "30"},
        {"xx.x.", 0, "30"}, {"..xx.", 0, "10"}, {".....", 2, "30"}, {"xxxxx", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected) + " current " + std::to_string(c.current));
        model().assign({"10", "20", "30", "40", "50"});
        // NoUpdate moves the current entry without selecting it, so a case can have its current
        // row outside the selection.
        box.selectionModel()->setCurrentIndex(row(c.current), QItemSelectionModel::NoUpdate);
        select(c.selected);
        box.removeSelected();
        EXPECT_EQ(box.currentIndex().data().toString().toStdString(), c.after);
        EXPECT_FALSE(box.selectionModel()->hasSelection());
    }
}

} // namespace
} // namespace kelvo
