/*
 * Checks the icon theme that is written to disk for the gauge: its index, its PNG files, its names
 * and its lifetime. A theme object makes its directory below the runtime directory it is given,
 * and an empty path() tells that there is none. The files are read back from disk and compared
 * with what gaugeImage() draws for the same level and side.
 */
#include "system/tray/GaugeIcon.h"
#include "system/tray/GaugeIconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(GaugeIconTheme, EachLevelAtEachOfferedSideIsItsOwnPictureUnscaled)
{
    QTemporaryDir runtime;
    const GaugeIconTheme theme(runtime.path());
    ASSERT_FALSE(theme.path().isEmpty());
    EXPECT_TRUE(theme.path().startsWith(runtime.path() + QLatin1Char('/')));
    // The theme's directory must not be readable by the group or by others.
    EXPECT_EQ(QFileInfo(theme.path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    const QString root = theme.path() + QStringLiteral("/hicolor/");
    QSettings index(root + QStringLiteral("index.theme"), QSettings::IniFormat);
    const QStringList directories =
        index.value(QStringLiteral("Icon Theme/Directories")).toStringList();
    // Asserted, since the loop below uses one index for both lists: directory i has to hold the
    // pictures of side i.
    ASSERT_EQ(directories.size(), static_cast<int>(gaugeOfferedSides.size()));
    for (size_t i = 0; i < gaugeOfferedSides.size(); ++i) {
        const int side = gaugeOfferedSides[i];
        const QString directory = directories[static_cast<int>(i)];
        SCOPED_TRACE(side);
        EXPECT_EQ(index.value(directory + QStringLiteral("/Size")).toInt(), side);
        // A Fixed directory serves its stated size only, which is what keeps the desktop from
        // scaling these pictures.
        EXPECT_EQ(index.value(directory + QStringLiteral("/Type")).toString(), "Fixed");
        for (int level = 0; level < gaugeLevels; ++level) {
            const QImage written(root + directory + QLatin1Char('/') +
                                 GaugeIconTheme::iconName(level) + QStringLiteral(".png"));
            // Both sides need the same pixel format to compare equal, whatever format the PNG
            // reader chose. A missing file loads as a null image and fails here too.
            EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), gaugeImage(level, side))
                << "level " << level;
        }
    }
}

TEST(GaugeIconTheme, NamesDifferByLevel)
{
    EXPECT_EQ(GaugeIconTheme::iconName(0), "kelvo-gauge-0");
    // The number is not padded, so level 10 simply has a longer name.
    EXPECT_EQ(GaugeIconTheme::iconName(10), "kelvo-gauge-10");
}

TEST(GaugeIconTheme, NoThemeWithoutAWritableRuntimeDirectory)
{
    for (const char* runtime : {"", "/nonexistent/kelvo-runtime"}) {
        SCOPED_TRACE(runtime);
        EXPECT_TRUE(GaugeIconTheme(QString::fromLatin1(runtime)).path().isEmpty());
    }
}

TEST(GaugeIconTheme, TheDirectoryGoesWithTheTheme)
{
    QTemporaryDir runtime;
    QString path;
    {
        // The inner block ends the theme's life before the checks. The runtime directory has to
        // outlive it, since QTemporaryDir removes its own contents and would hide anything left
        // behind.
        const GaugeIconTheme theme(runtime.path());
        path = theme.path();
        ASSERT_TRUE(QDir(path).exists());
    }
    EXPECT_FALSE(QDir(path).exists());
    EXPECT_TRUE(QDir(runtime.path()).isEmpty());
}

} // namespace
} // namespace kelvo
