/*
 * Converts the tray's structures to and from their D-Bus form, and icons to the pixel lists sent
 * in them. The order of the fields in a pair of operators is the wire format, so writer and reader
 * have to change together. Nested types go through their own operators, which is how a tip carries
 * its pictures and a layout its entries.
 */
#include "system/tray/DBusTrayTypes.h"

#include <QDBusMetaType>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

namespace kelvo {

void registerDBusTrayTypes()
{
    qDBusRegisterMetaType<DBusImage>();
    // A list is a type of its own to Qt and is registered besides its element.
    qDBusRegisterMetaType<DBusImageList>();
    qDBusRegisterMetaType<DBusToolTip>();
    qDBusRegisterMetaType<DBusMenuLayout>();
    qDBusRegisterMetaType<DBusMenuItem>();
    qDBusRegisterMetaType<DBusMenuItemList>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<DBusMenuEventList>();
}

DBusImageList dbusImages(const QIcon& icon)
{
    DBusImageList images;
    for (const QSize& size : icon.availableSizes()) {
        // The ratio 1.0 keeps the picture in plain pixels on a scaled screen. The pixmap may come
        // out smaller than asked for, so the sizes below are read from the picture.
        const QImage picture =
            icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        DBusImage image{picture.width(), picture.height(), QByteArray()};
        // Four bytes a pixel: 22 by 22 takes 1936. The cast comes first so that the product is
        // computed in the wider type.
        image.pixels.resize(static_cast<qsizetype>(picture.width()) * picture.height() * 4);
        for (int y = 0; y < picture.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(picture.constScanLine(y));
            // Puts alpha first in memory whatever the machine's byte order: the pixel 0xFF102030
            // becomes the bytes FF 10 20 30.
            qToBigEndian<quint32>(row, picture.width(),
                                  image.pixels.data() +
                                      static_cast<qsizetype>(y) * picture.width() * 4);
        }
        images.append(image);
    }
    return images;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.images << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.images >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout)
{
    argument.beginStructure();
    // The element type is named explicitly because an entry without children still has to send a
    // typed, empty array.
    argument << layout.id << layout.properties;
    // Each entry goes as a variant holding an entry of the same shape.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayout& child : layout.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout)
{
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    // Entries the target already held would otherwise stay in front of those read.
    layout.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // The variant holds the child still in its D-Bus form; the cast runs this operator again
        // for it, down to entries with an empty array.
        layout.children.append(qdbus_cast<DBusMenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

// The data stays wrapped in its variant, so an event can carry a value of whatever type the sender
// chose.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

} // namespace kelvo
