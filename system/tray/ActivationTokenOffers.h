#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

/// The answers to a tray's offers of an activation token (xdg-activation on
/// Wayland, a startup notification id on X11), which come before the click or
/// the menu entry they are for. An answer waits a moment: a tray that made the
/// token for a startup sequence (GNOME's) ends that sequence on a refusal, and
/// misses it when the refusal comes sooner than its display server has heard of
/// the sequence, which then lives on for seconds at the shell's cost. Then the
/// token is taken where the click needs it (see setWanted), else refused, with
/// an error that lets the tray offer one again next time.
class ActivationTokenOffers : public QObject {
    Q_OBJECT

public:
    /// bus: the connection the offers came on, none while there is none.
    explicit ActivationTokenOffers(const std::optional<QDBusConnection>& bus,
                                   QObject* parent = nullptr);

    /// A token offered with call, whose reply is delayed until answered here.
    /// One offer at a time: an older one is refused at once.
    void offer(const QString& token, const QDBusMessage& call);
    /// Asked when an offer is answered: whether the click it came with brings a
    /// window to the front, which the token lets it do.
    void setWanted(const std::function<bool()>& wanted) { wanted_ = wanted; }
    /// The token taken for the click, once; empty where none was.
    QString take() { return std::exchange(taken_, {}); }
    /// Runs action once every answer still owed to the tray has gone out.
    void afterAnswers(const std::function<void()>& action);
    /// The connection goes: what was owed to the tray goes with it, and what
    /// waited for the answers runs.
    void drop();

private:
    void answer();
    void refuse();
    void runAfterAnswers();

    const std::optional<QDBusConnection>& bus_;
    QTimer delay_;
    /// The tray's offer, not answered yet.
    std::optional<QDBusMessage> call_;
    std::function<bool()> wanted_;
    QString offered_;
    QString taken_;
    /// Whether a refusal is on its way out.
    bool refusing_ = false;
    std::vector<std::function<void()>> afterAnswers_;
};

} // namespace kelvo
