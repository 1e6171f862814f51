#include "app/Logging.h"

#include <QByteArray>
#include <QFile>
#include <QLibraryInfo>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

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
