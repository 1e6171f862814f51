#include "app/Logging.h"

#include "core/Log.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <poll.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kelvo {

Q_LOGGING_CATEGORY(lcStart, "kelvo.start", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSession, "kelvo.session", QtWarningMsg)
Q_LOGGING_CATEGORY(lcReadings, "kelvo.readings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFile, "kelvo.file", QtWarningMsg)

namespace {

const QLoggingCategory& categoryOf(LogArea area)
{
    return area == LogArea::Readings ? lcReadings() : lcFile();
}

// The layers that know no Qt log through here.
class CategorySink : public LogSink {
public:
    bool debugWanted(LogArea area) const override { return categoryOf(area).isDebugEnabled(); }
    void warning(LogArea area, const std::string& text) override
    {
        qCWarning(categoryOf(area)).noquote() << QString::fromStdString(text);
    }
    void debug(LogArea area, const std::string& text) override
    {
        qCDebug(categoryOf(area)).noquote() << QString::fromStdString(text);
    }
};

// stderr may be a pipe that nobody reads (a launcher that never drains it, a
// stalled journal): the lines go out on a thread of their own, and what does not
// fit while stderr takes nothing is dropped, counted and reported once it takes
// lines again. The descriptor itself stays as it is, since it is shared with
// whatever else writes there.
class StderrWriter {
public:
    /// Hands text of whole lines over without waiting.
    void put(std::string text)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!started_) {
            try {
                std::thread([this] { run(); }).detach();
                started_ = true;
            } catch (const std::system_error&) {
                // Tried again with the next line; this one counts as lost.
            }
        }
        if (!started_ || queuedBytes_ + text.size() > capacity) {
            lost_ += linesIn(text);
            return;
        }
        if (lost_ > 0)
            queue(lossNotice());
        queue(std::move(text));
        changed_.notify_all();
    }

    /// Waits at most limit for what is handed over to be written, as before the
    /// program ends; true when it was.
    bool flush(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [this] {
            return !started_ || (queue_.empty() && lost_ == 0 && !writing_);
        });
    }

private:
    // About what a pipe holds.
    static constexpr std::size_t capacity = 64 * 1024;

    static std::size_t linesIn(const std::string& text)
    {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    void queue(std::string text)
    {
        queuedBytes_ += text.size();
        queue_.push_back(std::move(text));
    }

    // Under the lock.
    std::string lossNotice()
    {
        const std::string count = std::to_string(std::exchange(lost_, 0));
        return count == "1" ? "kelvo: 1 Zeile des Protokolls ging verloren: stderr nahm "
                              "sie nicht an.\n"
                            : "kelvo: " + count +
                                  " Zeilen des Protokolls gingen verloren: stderr nahm sie "
                                  "nicht an.\n";
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !queue_.empty() || lost_ > 0; });
            std::string text;
            std::size_t queued = 0;
            if (queue_.empty()) {
                text = lossNotice();
            } else {
                text = std::move(queue_.front());
                queue_.pop_front();
                queued = text.size();
            }
            writing_ = true;
            lock.unlock();
            // A descriptor that refuses the text has nobody to tell.
            write(text);
            lock.lock();
            writing_ = false;
            queuedBytes_ -= queued;
            changed_.notify_all();
        }
    }

    // Waits as long as stderr does; another process that shares it may have
    // made it non-blocking.
    static void write(std::string_view text)
    {
        while (!text.empty()) {
            const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
            if (written < 0 && errno == EAGAIN) {
                pollfd ready{STDERR_FILENO, POLLOUT, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            text.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    std::size_t lost_ = 0;
    bool writing_ = false;
    bool started_ = false;
};

// Never destroyed: its thread may still wait on stderr when the program ends.
StderrWriter& stderrWriter()
{
    static auto* writer = new StderrWriter;
    return *writer;
}

// What is still to be written may take this long before the program ends.
constexpr std::chrono::milliseconds lastWordsPatience(1000);

void put(const QByteArray& line)
{
    stderrWriter().put(std::string(line.constData(), static_cast<std::size_t>(line.size())));
}

// Qt's own messages come only where QT_LOGGING_RULES asks for them.
bool rulesGiven = false;

// Whether a rule turns this type on for the category: Qt's rules put to a
// category of that name whose every type is off until a rule turns it on, so
// that Qt's defaults, which let its warnings out, count for nothing.
bool askedFor(const char* category, QtMsgType type)
{
    if (!rulesGiven)
        return false;
    const QLoggingCategory probe(category, QtFatalMsg);
    return probe.isEnabled(type);
}

void writeLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray category(context.category != nullptr ? context.category : "default");
    const bool own = category.startsWith("kelvo.");
    QByteArray line = "kelvo: ";
    if (!own && !askedFor(category.constData(), type)) {
        for (const LastWord& word : lastWords) {
            if (message.contains(QLatin1String(word.qt))) {
                line += QByteArray(word.german) + '\n';
                put(line);
                return;
            }
        }
        if (type != QtFatalMsg)
            return;
    }
    if (!own)
        line += "Qt (" + category + "): ";
    else if (type == QtDebugMsg || type == QtInfoMsg)
        line += "[" + category + "] ";
    line += message.toLocal8Bit() + '\n';
    put(line);
    // Qt ends the program right after this.
    if (type == QtFatalMsg)
        flushStderr();
}

} // namespace

const std::array<LastWord, 2> lastWords{{
    {"The X11 connection broke", "Die Verbindung zum X-Server ist abgerissen; Pegel-Blick endet."},
    {"The Wayland connection broke",
     "Die Verbindung zum Wayland-Compositor ist abgerissen; Pegel-Blick endet."},
}};

void startLogging()
{
    static CategorySink sink;
    setLogSink(&sink);
    rulesGiven = !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
    qInstallMessageHandler(writeLine);
    std::atexit(flushStderr);
}

void writeToStderr(std::string_view text)
{
    stderrWriter().put(std::string(text));
}

void flushStderr()
{
    stderrWriter().flush(lastWordsPatience);
}

} // namespace kelvo
