#include "system/tray/GaugeIcon.h"
#include "system/tray/GaugeIconTheme.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvo {
namespace {

/// The process's file-size limit lowered for a while, with SIGXFSZ ignored as
/// the program ignores it: each write beyond the limit fails, the way writes
/// to a full runtime directory fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{bytes, saved_.rlim_max};
        set_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set() const { return set_; }

private:
    rlimit saved_{};
    void (*signal_)(int) = nullptr;
    bool set_ = false;
};

/// The entries of a directory, links and hidden ones too, by name.
QStringList entriesOf(const QString& directory)
{
    QStringList names = QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                  QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

/// Whether every picture of the theme at path is the level's own at its side.
bool picturesWhole(const QString& path)
{
    for (const int side : gaugeOfferedSides) {
        for (int level = 0; level < gaugeLevels; ++level) {
            const QImage written(QStringLiteral("%1/hicolor/%2x%2/status/%3.png")
                                     .arg(path)
                                     .arg(side)
                                     .arg(GaugeIconTheme::iconName(level)));
            if (written.convertToFormat(QImage::Format_ARGB32) != gaugeImage(level, side))
                return false;
        }
    }
    return QFileInfo(path + QStringLiteral("/hicolor/index.theme")).size() > 0;
}

TEST(GaugeIconTheme, EachLevelAtEachOfferedSideIsItsOwnPictureUnscaled)
{
    QTemporaryDir runtime;
    const GaugeIconTheme theme(runtime.path());
    ASSERT_FALSE(theme.path().isEmpty());
    EXPECT_TRUE(theme.path().startsWith(runtime.path() + QLatin1Char('/')));
    EXPECT_EQ(QFileInfo(theme.path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    const QString root = theme.path() + QStringLiteral("/hicolor/");
    QSettings index(root + QStringLiteral("index.theme"), QSettings::IniFormat);
    const QStringList directories =
        index.value(QStringLiteral("Icon Theme/Directories")).toStringList();
    ASSERT_EQ(directories.size(), static_cast<int>(gaugeOfferedSides.size()));
    for (size_t i = 0; i < gaugeOfferedSides.size(); ++i) {
        const int side = gaugeOfferedSides[i];
        const QString directory = directories[static_cast<int>(i)];
        SCOPED_TRACE(side);
        EXPECT_EQ(index.value(directory + QStringLiteral("/Size")).toInt(), side);
        EXPECT_EQ(index.value(directory + QStringLiteral("/Type")).toString(), "Fixed");
        for (int level = 0; level < gaugeLevels; ++level) {
            const QImage written(root + directory + QLatin1Char('/') +
                                 GaugeIconTheme::iconName(level) + QStringLiteral(".png"));
            EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), gaugeImage(level, side))
                << "level " << level;
        }
    }
}

TEST(GaugeIconTheme, WhatWasTakenAwayIsWrittenAgainBeforeThePathIsGiven)
{
    const QString picture = QStringLiteral("/hicolor/22x22/status/kelvo-gauge-3.png");
    const std::pair<const char*, std::function<void(const QString&)>> takings[] = {
        {"the folder", [](const QString& path) { QDir(path).removeRecursively(); }},
        {"everything in it",
         [](const QString& path) {
             for (const QString& name : entriesOf(path))
                 QFileInfo(path + QLatin1Char('/') + name).isDir()
                     ? QDir(path + QLatin1Char('/') + name).removeRecursively()
                     : QFile::remove(path + QLatin1Char('/') + name);
         }},
        {"one picture", [&](const QString& path) { QFile::remove(path + picture); }},
        {"a picture's bytes", [&](const QString& path) { QFile(path + picture).resize(0); }},
        {"the index", [](const QString& path) {
             QFile::remove(path + QStringLiteral("/hicolor/index.theme"));
         }}};
    for (const auto& [what, takeAway] : takings) {
        SCOPED_TRACE(what);
        QTemporaryDir runtime;
        GaugeIconTheme theme(runtime.path());
        const QString path = theme.path();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(theme.checkedPath(), path);
        takeAway(path);
        EXPECT_EQ(theme.checkedPath(), path);
        EXPECT_TRUE(picturesWhole(path));
        // Still its copy's own: a copy starting now leaves it alone.
        const GaugeIconTheme other(runtime.path());
        EXPECT_TRUE(picturesWhole(path));
    }
}

TEST(GaugeIconTheme, AThemeThatCannotBeWrittenAgainIsDropped)
{
    QTemporaryDir runtime;
    GaugeIconTheme theme(runtime.path());
    const QString path = theme.path();
    ASSERT_FALSE(path.isEmpty());
    // Something else in its place: a file.
    QDir(path).removeRecursively();
    QFile(path).open(QIODevice::WriteOnly);
    EXPECT_EQ(theme.checkedPath(), QString());
    EXPECT_EQ(theme.checkedPath(), QString());
    EXPECT_TRUE(QFileInfo(path).isFile());

    // The disk full when it is written again.
    GaugeIconTheme full(runtime.path());
    ASSERT_FALSE(full.path().isEmpty());
    QFile::remove(full.path() + QStringLiteral("/hicolor/44x44/status/kelvo-gauge-9.png"));
    {
        const FileSizeLimit limit(0);
        ASSERT_TRUE(limit.set());
        EXPECT_EQ(full.checkedPath(), QString());
    }
    EXPECT_EQ(entriesOf(runtime.path()), QStringList{QFileInfo(path).fileName()});
}

TEST(GaugeIconTheme, NamesDifferByLevel)
{
    EXPECT_EQ(GaugeIconTheme::iconName(0), "kelvo-gauge-0");
    EXPECT_EQ(GaugeIconTheme::iconName(10), "kelvo-gauge-10");
}

TEST(GaugeIconTheme, NoThemeWithoutAWritableRuntimeDirectory)
{
    // A relative runtime directory is no runtime directory at all, even where
    // the working directory has a folder of that name.
    QTemporaryDir working;
    ASSERT_TRUE(QDir(working.path()).mkdir(QStringLiteral("rel")));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    for (const char* runtime : {"", "/nonexistent/kelvo-runtime", "rel", "./rel"}) {
        SCOPED_TRACE(runtime);
        EXPECT_TRUE(GaugeIconTheme(QString::fromLatin1(runtime)).path().isEmpty());
    }
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(working.path() + QStringLiteral("/rel")).isEmpty());
}

TEST(GaugeIconTheme, AThemeThatCannotBeWrittenWholeIsNeverOffered)
{
    // The pictures take 120 to 230 bytes, the index some 400: nothing fits;
    // a few small pictures fit; all but the largest pictures and the index fit.
    for (const rlim_t limit : {0, 150, 210}) {
        SCOPED_TRACE(limit);
        QTemporaryDir runtime;
        QString path;
        {
            const FileSizeLimit full(limit);
            ASSERT_TRUE(full.set());
            path = GaugeIconTheme(runtime.path()).path();
        }
        EXPECT_TRUE(path.isEmpty());
        EXPECT_TRUE(QDir(runtime.path()).isEmpty()) << "an incomplete theme was left";
    }
}

TEST(GaugeIconTheme, AStartRemovesTheThemesOfKilledCopiesAndNothingElse)
{
    QTemporaryDir runtime;
    QTemporaryDir outside;
    const QString r = runtime.path() + QLatin1Char('/');
    const QString o = outside.path() + QLatin1Char('/');
    const GaugeIconTheme running(runtime.path());
    ASSERT_FALSE(running.path().isEmpty());
    // Copies killed while their themes were there.
    for (int copy = 0; copy < 3; ++copy) {
        const pid_t child = ::fork();
        if (child == 0) {
            const GaugeIconTheme killed(runtime.path());
            ::kill(::getpid(), SIGKILL);
        }
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    }
    // What an earlier build left: a theme without any lock.
    ASSERT_TRUE(QDir(r).mkpath(QStringLiteral("kelvo-icons-Old123/hicolor/16x16/status")));
    // A leftover holding a link out of it: the link goes, not what it points to.
    ASSERT_TRUE(QDir(o).mkpath(QStringLiteral("kept/inner")));
    QFile(o + QStringLiteral("kept/inner/file")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir(r).mkdir(QStringLiteral("kelvo-icons-Linked")));
    ASSERT_TRUE(
        QFile::link(o + QStringLiteral("kept"), r + QStringLiteral("kelvo-icons-Linked/hicolor")));
    // Names like a theme's that are none, and things of such a name that are no folder.
    const QStringList keep = {
        QStringLiteral("kelvo-icons-12345"),  QStringLiteral("kelvo-icons-1234567"),
        QStringLiteral("kelvo-icons-ab_def"), QStringLiteral("other-ABCDEF"),
        QStringLiteral("kelvo-icons-AFile1"), QStringLiteral("kelvo-icons-ALink1")};
    for (const QString& name : keep.mid(0, 4))
        ASSERT_TRUE(QDir(r).mkdir(name));
    QFile(r + keep[4]).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(o + QStringLiteral("kept"), r + keep[5]));
    // Each copy removed what the one killed before it had left.
    ASSERT_EQ(entriesOf(runtime.path()).size(), 1 + 1 + 2 + keep.size());

    const GaugeIconTheme started(runtime.path());
    ASSERT_FALSE(started.path().isEmpty());
    QStringList expected = keep;
    expected << QFileInfo(running.path()).fileName() << QFileInfo(started.path()).fileName();
    expected.sort();
    EXPECT_EQ(entriesOf(runtime.path()).join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
    EXPECT_TRUE(QFileInfo::exists(o + QStringLiteral("kept/inner/file")));
    EXPECT_TRUE(QFileInfo::exists(running.path() + QStringLiteral("/hicolor/index.theme")));
}

/// The number of pictures and indexes under a theme's folder, each with bytes in it.
int filesWritten(const QString& path)
{
    int files = 0;
    QDirIterator each(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (each.hasNext()) {
        each.next();
        files += each.fileName() != QStringLiteral("kelvo.lock") && each.fileInfo().size() > 0;
    }
    return files;
}

TEST(GaugeIconTheme, CopiesStartingTogetherNeverTakeEachOthersThemeForALeftover)
{
    QTemporaryDir runtime;
    const auto startsAndEnds = [&runtime] {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int round = 0; round < 30; ++round) {
                const GaugeIconTheme theme(runtime.path());
                if (theme.path().isEmpty() ||
                    filesWritten(theme.path()) != gaugeLevels * int(gaugeOfferedSides.size()) + 1)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        return child;
    };
    const pid_t copies[] = {startsAndEnds(), startsAndEnds()};
    for (const pid_t copy : copies) {
        int status = 0;
        ASSERT_EQ(::waitpid(copy, &status, 0), copy);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(entriesOf(runtime.path()).isEmpty());
}

TEST(GaugeIconTheme, TheDirectoryGoesWithTheTheme)
{
    QTemporaryDir runtime;
    QString path;
    {
        const GaugeIconTheme theme(runtime.path());
        path = theme.path();
        ASSERT_TRUE(QDir(path).exists());
    }
    EXPECT_FALSE(QDir(path).exists());
    EXPECT_TRUE(QDir(runtime.path()).isEmpty());
}

} // namespace
} // namespace kelvo
