#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

/// The socket of a D-Bus address ("unix:path=/run/…,guid=…", or "unix:abstract=…",
/// its name then starting with a NUL byte); the first of several addresses
/// separated by ';' that names one. Nothing for other transports.
std::optional<std::string> dbusSocketOf(std::string_view address);

/// Whether the D-Bus peer listening at socket (as dbusSocketOf gives it)
/// answers the first step of its handshake within patience; any answer counts,
/// a refusal too. False for a socket that takes the connection and says
/// nothing, or where nothing listens. Waits at most patience.
bool dbusPeerAnswers(const std::string& socket, std::chrono::milliseconds patience);

/// How the accessibility services (AT-SPI) answer: the bus launcher on the
/// session bus at sessionSocket, the accessibility bus it names (or
/// accessibilityAddress, where that is set, as Qt takes it), and the registry
/// on that bus. Where none runs there is nothing to wait for either.
enum class Accessibility { Answers, Absent, Silent };
Accessibility accessibilityAnswers(const std::string& sessionSocket,
                                   const std::string& accessibilityAddress,
                                   std::chrono::milliseconds patience);

/// The D-Bus address of the IBus input method for the X display: IBUS_ADDRESS
/// where it is set, else the one IBus keeps in the user's configuration for
/// that display. Empty where there is none.
std::string ibusAddress(const std::string& display);

} // namespace kelvo
