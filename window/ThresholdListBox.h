#pragma once

#include "window/ThresholdListModel.h"

#include <QListView>
#include <functional>

namespace kelvo {

/// The threshold list control: a list view of the thresholds' model, with
/// several entries selectable by Shift and Ctrl, rows of the old fixed height.
class ThresholdListBox : public QListView {
    Q_OBJECT

public:
    explicit ThresholdListBox(QWidget* parent = nullptr);

    /// The thresholds this control shows; every change goes through them.
    ThresholdListModel& thresholds() const { return *thresholds_; }

    /// Removes every selected entry at once. The current entry, if it goes,
    /// passes to the nearest kept entry above it, else below it: where it ends
    /// up when the selected entries go one at a time from the top.
    void removeSelected();

    /// Called for every key that reaches the list, with its virtual-key code,
    /// before the list's own key handling. Returning false skips that handling.
    void setKeyDownHandler(std::function<bool(int)> handler) { keyDown_ = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ThresholdListModel* thresholds_;
    std::function<bool(int)> keyDown_;
};

} // namespace kelvo
