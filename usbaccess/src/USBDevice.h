// The back-end of usb addresses: the model's entry in the description
// library, and the attached printer that matches the address (by USB IDs
// and serial number, or, for a generic device, by the names it reports).
#ifndef TRV_USBACCESS_USBDEVICE_H
#define TRV_USBACCESS_USBDEVICE_H

#include "Providers.h"

#include <usb/USBBus.h>

namespace si {

// Generic-device support: on from load; nothing turns it off.
bool GenericDeviceSupport();
void EnableGenericDeviceSupport();

// A 1284.4 interface the printer has, as a description lists it.
struct Dot4Interface {
  std::uint8_t interfaceClass = 0, interfaceSubclass = 0, interfaceProtocol = 0;
  std::int16_t alternate = -1;
};

struct USBDeviceIDs {
  std::uint16_t vendorID = 0, productID = 0;
  std::uint32_t locationID = 0;
};

class USBDevice final : public DeviceProvider {
 public:
  Status Attach(Address* address, AuthObject* auth) override;
  // The attached printer of the address, or null; the device ID read on
  // the way goes to `deviceID` when asked for.
  std::shared_ptr<trvusb::USBDeviceHandle> FindDevice(Text* deviceID);
  Text CopyDeviceID() override;
  std::uint32_t GetConnectionType() const override { return 1; }
  Status GetServices(const char* serviceName, ServiceList& list) override;
  // The printer's IDs, and every 1284.4 connection of the descriptions
  // whose class and subclass it has; -1 when the printer is absent or has
  // none of them.
  int ListDot4Interfaces(USBDeviceIDs* ids, std::vector<Dot4Interface>* list);

 private:
  bool attached_ = false;
  std::uint16_t vendorID_ = 0;
  std::uint16_t productID_ = 0;
};

}  // namespace si

#endif
