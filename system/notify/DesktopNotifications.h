#pragma once

#include "monitor/RepeatGate.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class QDBusError;
class QDBusPendingCallWatcher;

namespace kelvo {

/// The alarm as a desktop notification (org.freedesktop.Notifications): with the
/// program's icon and an action that brings the window to the front, kept until it
/// is withdrawn. Every call to the server is asynchronous with a time limit; a
/// server that is missing, slow or fails is logged once, and the program goes on.
class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    /// desktopEntry names the program's desktop entry (and icon).
    DesktopNotifications(QDBusConnection bus, QString appName, QString desktopEntry,
                         QObject* parent = nullptr);
    ~DesktopNotifications() override;

    /// Shows the notification, in place of the one shown before while that is
    /// still there.
    void show(const QString& summary, const QString& body);
    /// Takes the notification back, if one is shown.
    void withdraw();
    /// The server's id of the notification shown; 0 while none is.
    uint id() const { return id_; }

signals:
    /// The user chose the notification's action: the window is wanted in front.
    /// activationToken, where the desktop gave one, lets the window take the focus.
    void chosen(const QString& activationToken);
    /// The notification went without being withdrawn: the user closed it, or
    /// the desktop did after its action was chosen.
    void gone();

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);
    void activationToken(uint id, const QString& token);

private:
    struct Text {
        QString summary;
        QString body;
        bool operator==(const Text& other) const
        {
            return summary == other.summary && body == other.body;
        }
    };

    void send();
    void answered(QDBusPendingCallWatcher* call);
    void overdue();
    void close();
    void failed(const char* what, const QDBusError& error);

    QDBusConnection bus_;
    QString appName_;
    QString desktopEntry_;
    uint id_ = 0;
    /// A Notify call on its way: what comes next waits for its id, however late
    /// it comes, as the server shows the notification all the same.
    bool pending_ = false;
    QTimer answerLimit_;
    /// What the user is to see (nothing: none), and what the call on its way carries.
    std::optional<Text> wanted_;
    Text sending_;
    QString token_;
    RepeatGate failures_;
};

} // namespace kelvo
