/*
 * Tries a display by opening a throwaway connection on a detached thread and waiting a limited
 * time for that thread to report back.
 */
#include "system/readings/XHandshake.h"

#include "core/Log.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <xcb/xcb.h>

namespace kelvo {

namespace {

struct Handshake {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
};

} // namespace

bool xServerAnswers(const std::string& display, std::chrono::milliseconds patience)
{
    // Shared with the thread, because after a timeout this function returns while xcb_connect may
    // still block, and the thread later locks the mutex.
    auto handshake = std::make_shared<Handshake>();
    try {
        std::thread([display, handshake] {
            // A failed xcb_connect also returns an object to be freed, not null, so a refusal ends
            // up as an answer.
            xcb_disconnect(xcb_connect(display.c_str(), nullptr));
            const std::lock_guard lock(handshake->mutex);
            handshake->answered = true;
            handshake->done.notify_one();
        }).detach();
    } catch (const std::system_error& error) {
        logWarning(LogArea::Readings,
                   std::string("Ob die X-Anzeige antwortet, lässt sich nicht vorab prüfen: ") +
                       error.what());
        return true;
    }
    std::unique_lock lock(handshake->mutex);
    return handshake->done.wait_for(lock, patience, [&] { return handshake->answered; });
}

} // namespace kelvo
