#include "system/tray/GaugeIconTheme.h"

#include "system/tray/GaugeIcon.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace kelvo {

namespace {

QString sizeDirectory(int side)
{
    return QStringLiteral("%1x%1/status").arg(side);
}

// The theme's index: hosts that read it (GTK's icon theme) learn the size of
// each directory and so take each picture at its own size, unscaled.
QByteArray index()
{
    QStringList directories;
    for (int side : gaugeOfferedSides)
        directories.append(sizeDirectory(side));
    QByteArray text = "[Icon Theme]\nName=Kelvo\nComment=Kelvo's tray gauge\nDirectories=" +
                      directories.join(QLatin1Char(',')).toUtf8() + "\n";
    for (int side : gaugeOfferedSides) {
        text += "\n[" + sizeDirectory(side).toUtf8() + "]\nSize=" + QByteArray::number(side) +
                "\nContext=Status\nType=Fixed\n";
    }
    return text;
}

bool write(const QString& root)
{
    // Named hicolor, the theme every icon lookup falls back to, so a host finds
    // it whatever theme its user has chosen.
    const QDir theme(root + QStringLiteral("/hicolor"));
    QFile indexFile(theme.filePath(QStringLiteral("index.theme")));
    if (!theme.mkpath(QStringLiteral(".")) || !indexFile.open(QIODevice::WriteOnly) ||
        indexFile.write(index()) < 0)
        return false;
    indexFile.close();
    for (int side : gaugeOfferedSides) {
        const QString directory = sizeDirectory(side);
        if (!theme.mkpath(directory))
            return false;
        for (int level = 0; level < gaugeLevels; ++level) {
            const QString file =
                theme.filePath(directory + QLatin1Char('/') + GaugeIconTheme::iconName(level) +
                               QStringLiteral(".png"));
            if (!gaugeImage(level, side).save(file, "PNG"))
                return false;
        }
    }
    return true;
}

} // namespace

GaugeIconTheme::GaugeIconTheme(const QString& runtimeDirectory)
{
    if (runtimeDirectory.isEmpty())
        return;
    directory_ =
        std::make_unique<QTemporaryDir>(runtimeDirectory + QStringLiteral("/kelvo-icons-XXXXXX"));
    if (!directory_->isValid() || !write(directory_->path()))
        directory_.reset();
}

GaugeIconTheme::~GaugeIconTheme() = default;

QString GaugeIconTheme::path() const
{
    return directory_ ? directory_->path() : QString();
}

QString GaugeIconTheme::iconName(int level)
{
    return QStringLiteral("kelvo-gauge-%1").arg(level);
}

} // namespace kelvo
