/*
 * Supplies the pictures for connection kinds, print queues and generic printers. The picture is
 * first looked up as a bundle image by file name; if that gives a null image, the code paints a
 * substitute, so a missing resource still leaves something to show. The exception is a connection
 * kind outside the table, which gives a null image.
 */
#include "SelectorWindow/Pictures.h"

#include <AppKit/BundleResources.h>

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>

namespace selector {

namespace {

// A small badge: a rounded square of a colour with a short label.
QImage Badge(const QColor& colour, const QString& label, int size = 20)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised, so without this fill the corners outside the rounded
    // square could show garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    // The half-pixel inset centres the one-pixel outline on pixels: with size 20 the rectangle
    // runs from 0.5 to 19.5 and the pen stays inside the image.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 4, 4);
    QFont font = painter.font();
    // Integer arithmetic, multiplied before dividing: size 20 gives 8 pixels.
    font.setPixelSize(size * 2 / 5);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, label);
    return image;
}

QImage Resource(const char* name)
{
    return appkit::BundleImage(QString::fromLatin1(name));
}

}  // namespace

QImage ConnectionPicture(int kind)
{
    struct Picture {
        const char* resource;
        QColor colour;
        const char* label;
    };
    static const Picture pictures[] = {
        {"usb.tif", QColor(40, 110, 200), "USB"},          {"tcp.tif", QColor(30, 150, 80), "IP"},
        {"appleshare.tif", QColor(120, 120, 120), "AT"},   {"Rendezvous.tif", QColor(220, 130, 20), "BJ"},
        {"BluetoothLogo.tiff", QColor(20, 80, 170), "BT"},
    };
    // Kinds count from 1, so kind 1 takes pictures[0] and kind 5 pictures[4]. The bound 5 and the
    // table's length must change together.
    if (kind < 1 || kind > 5)
        return {};
    const Picture& picture = pictures[kind - 1];
    QImage image = Resource(picture.resource);
    return image.isNull() ? Badge(picture.colour, QString::fromLatin1(picture.label)) : image;
}

QImage QueuePicture()
{
    QImage image = Resource("applequeue.tiff");
    return image.isNull() ? Badge(QColor(90, 90, 160), QStringLiteral("Q")) : image;
}

QImage GenericPrinterPicture()
{
    QImage image = Resource("UnknownDeviceIcon.tiff");
    if (!image.isNull())
        return image;
    image = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(70, 70, 70));
    painter.setBrush(QColor(235, 235, 235));
    // Later shapes cover earlier ones. The body starts at y 22 and hides the foot of this sheet,
    // which ends at 24; the outgoing sheet then covers the body from 42 down.
    painter.drawRect(QRectF(14, 6, 36, 18));  // paper in
    painter.setBrush(QColor(170, 175, 185));
    painter.drawRoundedRect(QRectF(4, 22, 56, 26), 5, 5);  // body
    painter.setBrush(QColor(250, 250, 250));
    painter.drawRect(QRectF(14, 42, 36, 16));  // paper out
    painter.setBrush(QColor(60, 190, 90));
    painter.drawEllipse(QRectF(50, 28, 5, 5));  // light
    return image;
}

}  // namespace selector
