// The pictures of the printer list and the details pane: the application's
// image resources, or drawn ones where a resource is missing.
#ifndef SELECTORWINDOW_PICTURES_H
#define SELECTORWINDOW_PICTURES_H

#include <QImage>

namespace selector {

// The connection picture of an address kind (1 USB, 2 TCP/IP, 3 AppleTalk,
// 4 Bonjour, 5 Bluetooth); a null image for another kind.
QImage ConnectionPicture(int kind);
// The picture that marks a print queue's row.
QImage QueuePicture();
// The printer picture of the details pane.
QImage GenericPrinterPicture();

}  // namespace selector

#endif
