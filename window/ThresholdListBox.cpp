/*
 * Shows the thresholds as fixed-height rows and turns key presses into virtual-key codes for a
 * handler that may swallow them. Removal marks the selected rows, works out where the current row
 * will land, and only then has the model erase. The order matters because the erase resets the
 * model, which clears the view's selection and current index.
 */
#include "window/ThresholdListBox.h"

#include "window/FormLayout.h"
#include "window/VirtualKey.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <algorithm>

namespace kelvo {

namespace {

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), layout::listItemHeight};
    }
};

/// The row, counted after the removal, that the current row `current` passes to
/// when the selected rows go; -1 when none is left or none was current.
int currentAfterRemoval(const std::vector<bool>& selected, int current)
{
    if (current < 0)
        return -1;
    const auto rows = static_cast<int>(selected.size());
    const auto kept = [&selected](int row) { return !selected[static_cast<std::size_t>(row)]; };
    int target = current;
    if (!kept(target)) {
        target = current - 1;
        while (target >= 0 && !kept(target))
            --target;
    }
    if (target < 0) {
        target = current + 1;
        while (target < rows && !kept(target))
            ++target;
        if (target == rows)
            return -1;
    }
    return static_cast<int>(std::count(selected.begin(), selected.begin() + target, false));
}

} // namespace

ThresholdListBox::ThresholdListBox(QWidget* parent)
    : QListView(parent), thresholds_(new ThresholdListModel(this))
{
    setModel(thresholds_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ThresholdListBox::removeSelected()
{
    std::vector<bool> selected(static_cast<std::size_t>(thresholds_->rowCount()), false);
    bool any = false;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            selected[static_cast<std::size_t>(row)] = true;
            any = true;
        }
    }
    if (!any)
        return;
    // Uses row numbers from before the erase, so it must run first.
    const int current = currentAfterRemoval(selected, currentIndex().row());
    thresholds_->erase(selected);
    // NoUpdate moves the current entry without selecting it, so a repeated removal finds nothing
    // selected.
    if (current >= 0)
        selectionModel()->setCurrentIndex(thresholds_->index(current),
                                          QItemSelectionModel::NoUpdate);
}

void ThresholdListBox::keyPressEvent(QKeyEvent* event)
{
    const int code = virtualKeyCode(event->key(), event->nativeScanCode(),
                                    event->modifiers().testFlag(Qt::KeypadModifier));
    if (keyDown_ && !keyDown_(code))
        return;
    QListView::keyPressEvent(event);
}

} // namespace kelvo
