// The smallest Qt 6 tray program that does what a tray meter does: an icon and
// a tip taken from /proc/meminfo once a second. The yardstick Kelvo is held to.
#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap picture(16, 16);
    picture.fill(Qt::green);
    QSystemTrayIcon tray{QIcon(picture)};
    tray.show();

    QFile meminfo(QStringLiteral("/proc/meminfo"));
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!meminfo.open(QIODevice::ReadOnly))
            return;
        QByteArray line;
        while (!(line = meminfo.readLine()).isEmpty() && !line.startsWith("MemAvailable:")) {
        }
        meminfo.close();
        tray.setToolTip(QString::fromLatin1(line.simplified()));
    });
    timer.start(1000);
    return QApplication::exec();
}
