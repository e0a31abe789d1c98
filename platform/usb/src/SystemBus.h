// The system's USB bus (libusb-1.0).
#ifndef TRV_PLATFORM_USB_SYSTEMBUS_H
#define TRV_PLATFORM_USB_SYSTEMBUS_H

#include <usb/USBBus.h>

#include <memory>

namespace trvusb {

std::unique_ptr<USBBus> MakeSystemBus();

}  // namespace trvusb

#endif
