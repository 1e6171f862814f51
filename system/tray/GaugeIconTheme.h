#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kelvo {

/// The gauge pictures as a small icon theme of their own, one PNG per level and
/// offered side, in a private directory under the user's runtime directory.
/// Trays that look the item's icon up by name in its theme path (waybar, KDE,
/// lxqt-panel) then take the picture drawn for their own size, where scaling
/// the largest of the offered pixmaps would blur it. Removed with the object.
class GaugeIconTheme {
public:
    /// Writes the theme under runtimeDirectory; where that is empty or cannot
    /// take it, there is no theme and path() is empty.
    explicit GaugeIconTheme(const QString& runtimeDirectory);
    ~GaugeIconTheme();

    /// The directory to give trays as the theme path; empty when none was written.
    QString path() const;
    /// The icon name of a level's picture in the theme.
    static QString iconName(int level);

private:
    std::unique_ptr<QTemporaryDir> directory_;
};

} // namespace kelvo
