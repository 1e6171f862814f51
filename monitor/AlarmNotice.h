#pragma once

#include <optional>
#include <string>

namespace kelvo {

/// The desktop notification that stands in for "always on top" where the window
/// cannot stay there. One is sent for each alarm, that is each fall below a
/// threshold that the alarm check reports; while the alarm lasts (any alarm flag is
/// set) a further alarm replaces it rather than stacking a second one beside it;
/// once no flag is set it is withdrawn.
class AlarmNotice {
public:
    enum class Step { Nothing, Send, Replace, Withdraw };

    /// The alarm check found the reading below a threshold whose flag was clear.
    void fell(int reading, int threshold);
    /// After each tick, alarm check or not: what to do with the notification, given
    /// whether any alarm flag is set now.
    Step afterTick(bool alarmed);
    /// The desktop took the notification away: the user closed it or chose its action.
    void gone() { out_ = false; }
    /// Whether a notification is out, as far as the program knows.
    bool out() const { return out_; }

    /// What Send and Replace show: the last alarm's reading and the lowest
    /// threshold it fell below in its tick.
    std::string summary() const;
    std::string body() const;

private:
    struct Fall {
        int reading;
        int threshold;
    };
    /// The alarm of the tick now running, if any.
    std::optional<Fall> fallen_;
    Fall shown_{0, 0};
    bool out_ = false;
};

} // namespace kelvo
