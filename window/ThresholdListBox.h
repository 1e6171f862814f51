#pragma once

#include "alarmlist/ThresholdList.h"

#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

namespace kelvo {

/// The threshold list control: its entries are the thresholds. Entries stay
/// sorted in character order whatever order they arrive in ("" before "100"
/// before "20"); the same text may stand twice.
class ThresholdListBox : public QListWidget, public ThresholdList {
    Q_OBJECT

public:
    explicit ThresholdListBox(QWidget* parent = nullptr);

    int count() const override { return static_cast<int>(entries_.size()); }
    std::string_view text(int i) const override { return entries_[static_cast<size_t>(i)]; }
    void replaceAll(const std::vector<std::string>& entries) override;

    /// Adds one entry at its sorted place.
    void addEntry(const std::string& entry);
    /// Removes entry i.
    void removeEntry(int i);
    /// Index of the first selected entry from the top, or -1.
    int firstSelected() const;
    const std::vector<std::string>& entries() const { return entries_; }

    /// Called for every key that reaches the list, with its virtual-key code,
    /// before the list's own key handling. Returning false skips that handling.
    void setKeyDownHandler(std::function<bool(int)> handler) { keyDown_ = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<std::string> entries_;
    std::function<bool(int)> keyDown_;
};

} // namespace kelvo
