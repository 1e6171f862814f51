/*
 * Adapts the sorted threshold list to Qt's item views, wrapping each change in the begin and end
 * calls that keep attached views and selections in step.
 */
#include "window/ThresholdListModel.h"

namespace kelvo {

int ThresholdListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

QVariant ThresholdListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, which wraps to a huge value here; the signed check below
    // rejects it.
    const auto row = static_cast<std::size_t>(index.row());
    if (role != Qt::DisplayRole || index.row() < 0 || row >= list_.size())
        return {};
    const std::string_view text = list_.text(row);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ThresholdListModel::assign(const std::vector<std::string>& texts)
{
    // Built before the reset starts, so an exception leaves the entries and the views untouched.
    ThresholdList list(texts);
    beginResetModel();
    list_.swap(list);
    endResetModel();
}

void ThresholdListModel::insert(std::string text)
{
    // The row has to be known before the insertion is announced, and text is still intact here.
    const int row = static_cast<int>(list_.rowFor(text));
    beginInsertRows(QModelIndex(), row, row);
    list_.insert(std::move(text));
    endInsertRows();
}

void ThresholdListModel::erase(const std::vector<bool>& marked)
{
    beginResetModel();
    list_.erase(marked);
    endResetModel();
}

} // namespace kelvo
