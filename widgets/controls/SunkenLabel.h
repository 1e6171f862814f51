#pragma once

#include <QString>
#include <QWidget>

namespace kelvo {

/// A one-line caption in bold 16 px with a sunken look: a light copy of the text one
/// pixel down and right under the text in the window-text colour.
class SunkenLabel : public QWidget {
    Q_OBJECT

public:
    explicit SunkenLabel(QString text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }

    /// The room the text and its light copy take, at the label's height of 23 px.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace kelvo
