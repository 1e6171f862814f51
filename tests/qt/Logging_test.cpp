#include "app/Logging.h"

#include <QByteArray>
#include <QFile>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kelvo {
namespace {

Q_LOGGING_CATEGORY(lcQtOne, "qt.kelvotest.one")
Q_LOGGING_CATEGORY(lcQtTwo, "qt.kelvotest.two")

const std::string x11LastWord = "The X11 connection broke (error 1). Did the X11 server die?";

// The lines the log wrote, without what Qt wrote before it took over.
std::vector<std::string> logLines(const std::string& stderrText)
{
    std::vector<std::string> lines;
    std::istringstream text(stderrText);
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("kelvo: ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// Qt reads QT_LOGGING_RULES once, when the application is made: each case runs
// in a new process of this program, which makes its application under the rules.
TEST(Logging, QtsOwnMessagesComeWhereTheRulesAskForThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string german = std::string("kelvo: ") + lastWords[0].german;
    const std::string english = "kelvo: Qt (default): " + x11LastWord;
    struct Case {
        std::optional<std::string> rules;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {std::nullopt, {"kelvo: vier", german}},
        {"qt.*=false", {"kelvo: vier", german}},
        {"qt.kelvotest.one=true", {"kelvo: Qt (qt.kelvotest.one): eins", "kelvo: vier", german}},
        {"kelvo.*.debug=true", {"kelvo: vier", "kelvo: [kelvo.start] fünf", german}},
        {"*.warning=true",
         {"kelvo: Qt (qt.kelvotest.one): eins", "kelvo: Qt (qt.kelvotest.two): zwei",
          "kelvo: Qt (default): drei", "kelvo: vier", english}},
    };
    const std::optional<std::string> before =
        std::getenv("QT_LOGGING_RULES") != nullptr
            ? std::optional<std::string>(std::getenv("QT_LOGGING_RULES"))
            : std::nullopt;
    for (const Case& c : cases) {
        if (c.rules)
            ::setenv("QT_LOGGING_RULES", c.rules->c_str(), 1);
        else
            ::unsetenv("QT_LOGGING_RULES");
        EXPECT_EXIT(
            {
                startLogging();
                qCWarning(lcQtOne) << "eins";
                qCWarning(lcQtTwo) << "zwei";
                qWarning("drei");
                qCWarning(lcStart) << "vier";
                qCDebug(lcStart) << "fünf";
                qWarning("%s", x11LastWord.c_str());
                flushStderr();
                ::_exit(0);
            },
            ::testing::ExitedWithCode(0),
            ::testing::ResultOf(logLines, ::testing::ElementsAreArray(c.lines)))
            << c.rules.value_or("(unset)");
    }
    if (before)
        ::setenv("QT_LOGGING_RULES", before->c_str(), 1);
    else
        ::unsetenv("QT_LOGGING_RULES");
}

// The German line for a lost display connection is found by Qt's English
// words: a Qt whose platform libraries say it otherwise would leave the user
// without it, silently. The words must stand in the library that prints them.
TEST(Logging, QtsLastWordsAreTheOnesItsPlatformLibrariesPrint)
{
    QByteArray libraries;
    for (const char* name : {"libQt6XcbQpa.so.6", "libQt6WaylandClient.so.6"}) {
        QFile library(QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QLatin1Char('/') +
                      QLatin1String(name));
        ASSERT_TRUE(library.open(QIODevice::ReadOnly)) << library.fileName().toStdString();
        libraries += library.readAll();
    }
    for (const LastWord& word : lastWords)
        EXPECT_TRUE(libraries.contains(word.qt)) << word.qt;
}

} // namespace
} // namespace kelvo
