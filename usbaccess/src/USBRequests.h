// Requests to a USB printer on its default pipe: its IEEE 1284 device ID,
// its string descriptors, and whether it has an interface of a class.
#ifndef TRV_USBACCESS_USBREQUESTS_H
#define TRV_USBACCESS_USBREQUESTS_H

#include "Address.h"

#include <usb/USBBus.h>

#include <cstdint>

namespace si {

inline constexpr std::uint8_t kPrinterClass = 7;
inline constexpr std::uint8_t kPrinterSubclass = 1;

// The device ID of the device's first printer interface: at most the bytes
// that the device really sent, whatever its length field says.
Text GetDeviceIDOverUSB(trvusb::USBDeviceHandle& device);
// The text of string descriptor `index` (English, United States).
Text CopyUSBStringDescriptor(trvusb::USBDeviceHandle& device, std::uint8_t index);
bool HasUSBInterface(const trvusb::USBDeviceHandle& device, std::uint8_t interfaceClass, std::uint8_t subclass);
// The value behind key1 (else key2) of a device ID, as DeviceIDCreateValueList finds it.
Text DeviceIDValue(const Text& deviceID, const char* key1, const char* key2);

}  // namespace si

#endif
