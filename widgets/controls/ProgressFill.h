#pragma once

#include <QWidget>

namespace kelvo {

/// A horizontal bar meter for 0..100: a sunken frame, a lime-to-black filled part
/// from the left in proportion to the value, and the value as "85%" in the middle.
class ProgressFill : public QWidget {
    Q_OBJECT

public:
    explicit ProgressFill(QWidget* parent = nullptr);

    /// Shows a new value; one outside 0..100 or equal to the shown one changes
    /// nothing. Returns whether the value changed.
    bool setUserValue(int value);
    int userValue() const { return value_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int value_ = 0;
};

} // namespace kelvo
