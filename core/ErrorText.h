#pragma once

#include <exception>
#include <string>

namespace kelvo {

/// The text an error report shows: the error's text with a full stop added when
/// its last character comes after '.' in the character order. A text too long
/// for a message box (an entry of megabytes from a hand-edited file) keeps its
/// beginning and its end, joined by "…".
std::string reportText(std::string message);

/// What an error says to the user: its own text, except that the run time's
/// English for memory that could not be had (std::bad_alloc, or a size beyond
/// what a string or list can hold) becomes the German "Zu wenig Arbeitsspeicher".
std::string errorMessage(const std::exception& error);

} // namespace kelvo
