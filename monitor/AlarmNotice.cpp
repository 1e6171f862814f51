#include "monitor/AlarmNotice.h"

#include <algorithm>

namespace kelvo {

void AlarmNotice::fell(int reading, int threshold)
{
    // Several thresholds crossed in one tick make one alarm; the lowest of them
    // says most of how low the reading is.
    if (fallen_)
        threshold = std::min(threshold, fallen_->threshold);
    fallen_ = Fall{reading, threshold};
}

AlarmNotice::Step AlarmNotice::afterTick(bool alarmed)
{
    if (fallen_) {
        shown_ = *fallen_;
        fallen_.reset();
        const bool replacing = out_;
        out_ = true;
        return replacing ? Step::Replace : Step::Send;
    }
    if (out_ && !alarmed) {
        out_ = false;
        return Step::Withdraw;
    }
    return Step::Nothing;
}

std::string AlarmNotice::summary() const
{
    // Some notification servers show no program name: the summary says it.
    return "Pegel-Blick: System-Ressourcen knapp";
}

std::string AlarmNotice::body() const
{
    return "Nur noch " + std::to_string(shown_.reading) + " % frei (Alarmschwelle " +
           std::to_string(shown_.threshold) + " %)";
}

} // namespace kelvo
