#pragma once

#include "core/FileDescriptor.h"

#include <QString>
#include <QtGlobal>
#include <utility>
#include <vector>

namespace kelvo {

/// The gauge pictures as a small icon theme of their own, one PNG per level and
/// offered side, in a private folder under the user's runtime directory.
/// Trays that look the item's icon up by name in its theme path (waybar, KDE,
/// lxqt-panel) then take the picture drawn for their own size, where scaling
/// the largest of the offered pixmaps would blur it. Removed with the object.
///
/// The folder holds a lock file that its maker keeps locked from before the
/// first picture is written until the folder is gone: a theme folder whose lock
/// can be taken is known to be left over from a copy that was killed.
class GaugeIconTheme {
public:
    /// Removes the theme folders that killed copies left under runtimeDirectory,
    /// then writes the theme there. Where runtimeDirectory is empty or relative
    /// (such a value is ignored), or the theme cannot be written whole, there is
    /// no theme and path() is empty: trays get the pictures alone.
    explicit GaugeIconTheme(const QString& runtimeDirectory);
    ~GaugeIconTheme();
    GaugeIconTheme(const GaugeIconTheme&) = delete;
    GaugeIconTheme& operator=(const GaugeIconTheme&) = delete;

    /// The directory to give trays as the theme path; empty when there is none.
    QString path() const { return path_; }
    /// path(), once the theme is found whole: whatever of it was taken away (a
    /// file, or the folder itself) is written again in its place first. Where
    /// that fails the theme is dropped for good, and the path is empty.
    QString checkedPath();
    /// The icon name of a level's picture in the theme.
    static QString iconName(int level);

private:
    bool lock();
    bool write();
    bool whole() const;
    void drop();

    QString runtimeDirectory_;
    QString path_;
    FileDescriptor lock_;
    /// Each file of the theme, relative to path_, with its size.
    std::vector<std::pair<QString, qint64>> files_;
};

} // namespace kelvo
