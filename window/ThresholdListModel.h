#pragma once

#include "alarmlist/ThresholdList.h"

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace kelvo {

/// The threshold list as item views see it: one row per entry, the entry's text
/// as the row's text. Every change of the list goes through here, so that the
/// views hear of it.
class ThresholdListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const ThresholdList& list() const { return list_; }

    /// Replaces every entry (a model reset). When building the new list fails,
    /// nothing changes.
    void assign(const std::vector<std::string>& texts);
    /// Adds one entry at its sorted place (one row inserted).
    void insert(std::string text);
    /// Removes every marked row (one element per row) in one pass. One model reset,
    /// however scattered the rows: removing them range by range would make every
    /// view and selection adjust itself once per range.
    void erase(const std::vector<bool>& marked);

private:
    ThresholdList list_;
};

} // namespace kelvo
