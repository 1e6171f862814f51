#include "app/Logging.h"

#include "core/FileDescriptor.h"
#include "core/Log.h"

#include <QByteArray>
#include <QString>
#include <unistd.h>

namespace kelvo {

Q_LOGGING_CATEGORY(lcStart, "kelvo.start", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSession, "kelvo.session", QtWarningMsg)

namespace {

Q_LOGGING_CATEGORY(lcReadings, "kelvo.readings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFile, "kelvo.file", QtWarningMsg)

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

// A user who asks for a debug log gets Qt's own messages with it.
bool qtMessagesWanted = false;

// Qt's words before it ends the program itself, which a user must hear anyway.
struct LastWord {
    const char* qt;
    const char* german;
};
constexpr LastWord lastWords[] = {
    {"The X11 connection broke", "Die Verbindung zum X-Server ist abgerissen; Pegel-Blick endet."},
    {"The Wayland connection broke",
     "Die Verbindung zum Wayland-Compositor ist abgerissen; Pegel-Blick endet."},
};

void writeLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray category(context.category != nullptr ? context.category : "default");
    const bool own = category.startsWith("kelvo.");
    QByteArray line = "kelvo: ";
    if (!own && !qtMessagesWanted) {
        for (const LastWord& word : lastWords) {
            if (message.contains(QLatin1String(word.qt))) {
                line += QByteArray(word.german) + '\n';
                writeAll(STDERR_FILENO,
                         std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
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
    writeAll(STDERR_FILENO,
             std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

} // namespace

void startLogging()
{
    static CategorySink sink;
    setLogSink(&sink);
    qtMessagesWanted = !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
    qInstallMessageHandler(writeLine);
}

} // namespace kelvo
