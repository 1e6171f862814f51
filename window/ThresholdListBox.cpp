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

} // namespace

ThresholdListBox::ThresholdListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ThresholdListBox::replaceAll(const std::vector<std::string>& entries)
{
    // Sorted once and handed over in one go: a file of a million lines must not
    // take a million sorted inserts.
    entries_ = entries;
    std::stable_sort(entries_.begin(), entries_.end());
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(entries_.size()));
    for (const auto& entry : entries_)
        texts.append(QString::fromStdString(entry));
    clear();
    addItems(texts);
}

void ThresholdListBox::addEntry(const std::string& entry)
{
    // Byte order of UTF-8 is character order; after equal texts, so duplicates
    // keep their arrival order.
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), entry);
    const int row = static_cast<int>(at - entries_.begin());
    entries_.insert(at, entry);
    insertItem(row, QString::fromStdString(entry));
}

void ThresholdListBox::removeEntry(int i)
{
    entries_.erase(entries_.begin() + i);
    delete takeItem(i);
}

int ThresholdListBox::firstSelected() const
{
    for (int i = 0; i < QListWidget::count(); ++i) {
        if (item(i)->isSelected())
            return i;
    }
    return -1;
}

void ThresholdListBox::keyPressEvent(QKeyEvent* event)
{
    const int code = virtualKeyCode(event->key(), event->nativeScanCode(),
                                    event->modifiers().testFlag(Qt::KeypadModifier));
    if (keyDown_ && !keyDown_(code))
        return;
    QListWidget::keyPressEvent(event);
}

} // namespace kelvo
