#pragma once

#include <QObject>
#include <QString>

namespace kelvo {

/// Where an alarm reaches the user besides the window: a desktop notification,
/// one at a time.
class AlarmNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Shows the notification, in place of the one shown before while that is
    /// still there.
    virtual void show(const QString& summary, const QString& body) = 0;
    /// Takes the notification back, if one is shown.
    virtual void withdraw() = 0;

signals:
    /// The user chose the notification's action: the window is wanted in front.
    /// activationToken, where the desktop gave one, lets the window take the focus.
    void chosen(const QString& activationToken);
    /// The notification went without being withdrawn: the user closed it, or
    /// the desktop did after its action was chosen.
    void gone();
};

} // namespace kelvo
