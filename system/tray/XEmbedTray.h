#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

struct xcb_connection_t;

namespace kelvo {

/// The XEmbed notification area of the program's X display: which window
/// manages the tray of one of its screens (owns the selection
/// _NET_SYSTEM_TRAY_S<n>). Asked once at start; from then on a tray tells of
/// itself when it starts (its MANAGER message to the root window) and the end
/// of its window tells that it went. No question waits for the X server's answer.
/// Where the program does not run on X11 there is never a tray.
class XEmbedTray : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit XEmbedTray(QObject* parent = nullptr);
    ~XEmbedTray() override;

    /// Whether the first answer has come (at once without X11).
    bool known() const { return known_; }
    /// The window of the tray that takes icons; 0 while there is none.
    quint32 manager() const;
    /// Asks the tray to take a window of the program as an icon.
    void dock(quint32 window);

signals:
    /// A tray came or went. Told after Qt has handled the news itself.
    void changed();

private:
    struct Pending {
        unsigned int sequence;
        std::function<void(void* reply)> take;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;
    void ask(unsigned int sequence, std::function<void(void* reply)> take);
    void collect();
    void askOwners();
    void setOwner(std::size_t screen, quint32 window);
    void remember(unsigned int sequence);

    xcb_connection_t* connection_ = nullptr;
    bool known_ = false;
    quint32 managerAtom_ = 0;
    quint32 opcodeAtom_ = 0;
    /// Per screen: the tray selection and its owner.
    std::vector<quint32> selections_;
    std::vector<quint32> owners_;
    std::vector<Pending> pending_;
    QTimer poll_;
    /// Requests about another client's window, which may be gone by the time
    /// the server sees them; their errors are expected, not Qt's to report.
    std::vector<unsigned int> aboutOthers_;
    bool telling_ = false;
};

} // namespace kelvo
