#pragma once

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <initializer_list>

namespace kelvo::test {

/// A screen of the offscreen platform of the Qt tests.
struct TestScreen {
    const char* name;
    int x, y, width, height;
    /// 96 per step of scale: 192 is a scale of 2, as on a laptop with a HiDPI setting.
    int logicalDpi;
};

/// Gives the offscreen platform these screens, the first of them the primary one
/// (where windows open), before the application object is made. Qt's own single
/// screen (800 x 600) is narrower than the window at its place.
inline bool useScreens(std::initializer_list<TestScreen> screens, const QString& configPath)
{
    QByteArray json = "{\"screens\": [";
    for (const TestScreen& screen : screens) {
        if (&screen != screens.begin())
            json += ',';
        json += QStringLiteral("{\"name\": \"%1\", \"x\": %2, \"y\": %3, \"width\": %4, "
                               "\"height\": %5, \"logicalDpi\": %6, \"logicalBaseDpi\": 96, "
                               "\"dpr\": 1}")
                    .arg(QLatin1String(screen.name))
                    .arg(screen.x)
                    .arg(screen.y)
                    .arg(screen.width)
                    .arg(screen.height)
                    .arg(screen.logicalDpi)
                    .toLatin1();
    }
    json += "]}";
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        return false;
    // The platform's options are split at ':'.
    if (configPath.contains(QLatin1Char(':')))
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configPath.toLocal8Bit());
    return true;
}

inline QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

} // namespace kelvo::test
