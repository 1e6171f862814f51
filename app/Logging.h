#pragma once

#include <QLoggingCategory>
#include <array>
#include <string_view>

namespace kelvo {

Q_DECLARE_LOGGING_CATEGORY(lcStart)
/// One copy a session: later starts handing over to the one that runs.
Q_DECLARE_LOGGING_CATEGORY(lcSession)
/// The readings' messages, from the layers without Qt (core/Log.h).
Q_DECLARE_LOGGING_CATEGORY(lcReadings)
/// The threshold file's messages, from the layers without Qt (core/Log.h).
Q_DECLARE_LOGGING_CATEGORY(lcFile)

/// Qt's English words before it ends the program itself on a lost display
/// connection, and the German line the user reads in their place unless
/// QT_LOGGING_RULES asks for Qt's own message.
struct LastWord {
    const char* qt;
    const char* german;
};
extern const std::array<LastWord, 2> lastWords;

/// The program's log on stderr. Every line begins with "kelvo: " and is German,
/// as the user interface is. The program's own categories (kelvo.start,
/// kelvo.session, kelvo.tray, kelvo.notify, kelvo.window, kelvo.readings,
/// kelvo.file) write warnings by default and debug messages when QT_LOGGING_RULES
/// asks for them ("kelvo.*.debug=true"). Qt's own messages, which are English,
/// come only where a rule in QT_LOGGING_RULES turns their category and type on
/// ("qt.qpa.*=true", "*.warning=true"), as Qt reads its rules; Qt's default of
/// letting its warnings out does not count.
/// stderr is written on a thread of its own, so that nothing waits for it; what
/// it does not take in time is dropped, and how many lines were lost is told
/// once it takes lines again. Before the program ends, what is left has a moment
/// to go out.
void startLogging();

/// Text of whole lines for stderr, the log's way: never waits.
void writeToStderr(std::string_view text);

/// Gives what was handed to stderr a moment to go out, as the program's end
/// does; for an end that skips it (_exit).
void flushStderr();

} // namespace kelvo
