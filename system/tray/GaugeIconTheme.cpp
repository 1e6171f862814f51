#include "system/tray/GaugeIconTheme.h"

#include "core/Leftovers.h"
#include "core/SameFile.h"
#include "system/tray/GaugeIcon.h"
#include "system/tray/TrayLog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

constexpr std::string_view folderPrefix = "kelvo-icons-";
constexpr char lockName[] = "kelvo.lock";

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

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Removes the theme folders under the runtime directory that no running copy
// holds: those of killed copies, and those of builds that made no lock file.
void removeLeftovers(const QString& runtimeDirectory)
{
    const QByteArray runtime = QFile::encodeName(runtimeDirectory);
    const FileDescriptor directory(::open(runtime.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid())
        return; // making the theme there fails as well, and says why
    const LeftoverSweep sweep = removeLeftoverFolders(directory.get(), folderPrefix, lockName);
    if (sweep.listError != 0) {
        qCWarning(lcTray).noquote()
            << QStringLiteral("Der Laufzeitordner %1 lässt sich nicht lesen: %2")
                   .arg(runtimeDirectory, errorText(sweep.listError));
        return;
    }
    for (const LeftoverRemoval& removal : sweep.removals) {
        const QString path =
            runtimeDirectory + QLatin1Char('/') + QString::fromStdString(removal.name);
        if (removal.error == 0)
            qCDebug(lcTray).noquote()
                << QStringLiteral("Liegengebliebenes Symbolthema %1 gelöscht").arg(path);
        else
            qCWarning(lcTray).noquote()
                << QStringLiteral("Liegengebliebenes Symbolthema %1 lässt sich nicht ganz "
                                  "löschen: %2")
                       .arg(path, errorText(removal.error));
    }
}

} // namespace

GaugeIconTheme::GaugeIconTheme(const QString& runtimeDirectory)
    : runtimeDirectory_(runtimeDirectory)
{
    if (runtimeDirectory.isEmpty()) {
        qCDebug(lcTray) << "Kein Laufzeitordner (XDG_RUNTIME_DIR): das Symbol geht nur als Bild";
        return;
    }
    if (QDir::isRelativePath(runtimeDirectory)) {
        qCWarning(lcTray).noquote()
            << QStringLiteral("Der Laufzeitordner (XDG_RUNTIME_DIR) %1 ist kein absoluter Pfad "
                              "und wird nicht beachtet; das Symbol geht nur als Bild")
                   .arg(runtimeDirectory);
        return;
    }
    removeLeftovers(runtimeDirectory);
    for (int attempt = 0; attempt < 10; ++attempt) {
        QByteArray pattern =
            QFile::encodeName(runtimeDirectory + QLatin1Char('/')) + folderPrefix.data() + "XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            qCWarning(lcTray).noquote()
                << QStringLiteral("Im Laufzeitordner %1 lässt sich kein Symbolthema anlegen: %2; "
                                  "das Symbol geht nur als Bild")
                       .arg(runtimeDirectory, errorText(errno));
            return;
        }
        path_ = QFile::decodeName(pattern);
        if (lock())
            break;
        // A copy starting at this moment took the folder, not yet locked, for
        // a leftover: it is left to that copy, and another name is taken.
        qCDebug(lcTray).noquote()
            << QStringLiteral("Das neue Symbolthema %1 ist nicht zu sperren").arg(path_);
        path_.clear();
    }
    if (path_.isEmpty()) {
        qCWarning(lcTray).noquote()
            << QStringLiteral("Im Laufzeitordner %1 lässt sich kein Symbolthema sperren; das "
                              "Symbol geht nur als Bild")
                   .arg(runtimeDirectory);
        return;
    }
    if (!write())
        drop();
}

GaugeIconTheme::~GaugeIconTheme()
{
    drop();
}

QString GaugeIconTheme::checkedPath()
{
    if (path_.isEmpty() || whole())
        return path_;
    qCDebug(lcTray).noquote()
        << QStringLiteral("Das Symbolthema %1 ist nicht mehr vollständig und wird neu geschrieben")
               .arg(path_);
    const QByteArray folder = QFile::encodeName(path_);
    const FileDescriptor there(
        ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The folder goes back where it was: trays keep the theme path they were given.
    const bool ours = there.valid() && namesFile(there.get(), lockName, lock_.get());
    if (!ours && ((::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) || !lock())) {
        qCWarning(lcTray).noquote()
            << QStringLiteral("Das Symbolthema %1 ist verschwunden und lässt sich nicht wieder "
                              "anlegen; das Symbol geht von nun an nur als Bild")
                   .arg(path_);
        lock_.reset();
        path_.clear();
        files_.clear();
        return path_;
    }
    if (!write())
        drop();
    return path_;
}

QString GaugeIconTheme::iconName(int level)
{
    return QStringLiteral("kelvo-gauge-%1").arg(level);
}

// Takes the lock of the folder at path_: the lock file is made where it is not
// there, and must still be the file locked once the lock is had.
bool GaugeIconTheme::lock()
{
    const QByteArray folder = QFile::encodeName(path_);
    const FileDescriptor there(
        ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!there.valid() || ::fstat(there.get(), &status) != 0 || status.st_uid != ::geteuid())
        return false;
    FileDescriptor file(
        ::openat(there.get(), lockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 ||
        !namesFile(there.get(), lockName, file.get()))
        return false;
    lock_ = std::move(file);
    return true;
}

// Writes every file of the theme, each whole or not at all; false at the first
// that cannot be written, which is said.
bool GaugeIconTheme::write()
{
    files_.clear();
    const auto put = [this](const QString& name, const QByteArray& bytes) {
        QSaveFile file(path_ + QLatin1Char('/') + name);
        // Unbuffered, so that a write the disk refuses fails the write itself:
        // Qt 6.4's commit() misses a failure in flushing its buffer and puts an
        // empty file in place.
        // Not committed, it is removed with the object, and nothing takes its place.
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                             file.write(bytes) == bytes.size();
        if (!written || !file.commit()) {
            // A write cut short by a full disk fails without an error of its own.
            const QString why = file.error() == QFileDevice::NoError
                                    ? QStringLiteral("nicht ganz geschrieben")
                                    : file.errorString();
            qCWarning(lcTray).noquote()
                << QStringLiteral("Das Symbolthema lässt sich nicht schreiben (%1: %2); das "
                                  "Symbol geht nur als Bild")
                       .arg(file.fileName(), why);
            return false;
        }
        files_.emplace_back(name, bytes.size());
        return true;
    };
    // Named hicolor, the theme every icon lookup falls back to, so a host finds
    // it whatever theme its user has chosen.
    const QString theme = QStringLiteral("hicolor/");
    for (int side : gaugeOfferedSides) {
        const QString directory = theme + sizeDirectory(side) + QLatin1Char('/');
        if (!QDir(path_).mkpath(directory)) {
            qCWarning(lcTray).noquote()
                << QStringLiteral("Das Symbolthema lässt sich nicht schreiben (%1 lässt sich "
                                  "nicht anlegen); das Symbol geht nur als Bild")
                       .arg(path_ + QLatin1Char('/') + directory);
            return false;
        }
        for (int level = 0; level < gaugeLevels; ++level) {
            QByteArray png;
            QBuffer buffer(&png);
            if (!buffer.open(QIODevice::WriteOnly) ||
                !gaugeImage(level, side).save(&buffer, "PNG") ||
                !put(directory + iconName(level) + QStringLiteral(".png"), png))
                return false;
        }
    }
    // The index last: a host that reads it finds every picture it names.
    return put(theme + QStringLiteral("index.theme"), index());
}

// Whether every file of the theme is there as written, and the folder is still
// the one locked.
bool GaugeIconTheme::whole() const
{
    const QByteArray folder = QFile::encodeName(path_);
    const FileDescriptor there(
        ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!there.valid() || !namesFile(there.get(), lockName, lock_.get()))
        return false;
    for (const auto& [name, size] : files_) {
        struct stat status {};
        if (::fstatat(there.get(), QFile::encodeName(name).constData(), &status,
                      AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode) || status.st_size != size)
            return false;
    }
    return true;
}

// Removes the folder, if there is one, and with it the theme.
void GaugeIconTheme::drop()
{
    if (path_.isEmpty())
        return;
    const QByteArray runtime = QFile::encodeName(runtimeDirectory_);
    const QByteArray name = QFile::encodeName(QDir(path_).dirName());
    const FileDescriptor parent(::open(runtime.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const FileDescriptor folder(parent.valid()
                                    ? ::openat(parent.get(), name.constData(),
                                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                    : -1);
    // Only the folder still locked is ours to remove.
    if (folder.valid() && namesFile(folder.get(), lockName, lock_.get()) &&
        !removeLockedFolder(parent.get(), name.constData(), folder.get(), lockName))
        qCWarning(lcTray).noquote()
            << QStringLiteral("Das Symbolthema %1 lässt sich nicht ganz löschen: %2")
                   .arg(path_, errorText(errno));
    lock_.reset();
    path_.clear();
    files_.clear();
}

} // namespace kelvo
