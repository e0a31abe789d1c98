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

class USBDevice final : public DeviceProvider {
 public:
  Status Attach(Address* address, AuthObject* auth) override;
  // The attached printer of the address, or null; the device ID read on
  // the way goes to `deviceID` when asked for.
  std::shared_ptr<trvusb::USBDeviceHandle> FindDevice(Text* deviceID);
  Text CopyDeviceID() override;
  std::uint32_t GetConnectionType() const override { return 1; }
  Status GetServices(const char* serviceName, ServiceList& list) override;

 private:
  bool attached_ = false;
  std::uint16_t vendorID_ = 0;
  std::uint16_t productID_ = 0;
};

}  // namespace si

#endif
