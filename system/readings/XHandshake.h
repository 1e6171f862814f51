#pragma once

#include <chrono>
#include <string>

namespace kelvo {

/// Whether the X server of display answers a new client within patience: it
/// takes the connection and completes the handshake, or refuses it with its
/// reason. A display where no server listens answers too (at once, with a
/// refusal). False only for a server that takes the connection and says nothing
/// in time: one that is stopped or hangs, or a socket that only looks like one.
/// The connection is made on a thread of its own, which is left behind when the
/// server does not answer.
bool xServerAnswers(const std::string& display, std::chrono::milliseconds patience);

} // namespace kelvo
