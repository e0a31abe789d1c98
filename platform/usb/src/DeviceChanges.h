// What two looks at the bus tell apart: the devices that left and the
// ones that arrived, by their Identity(). The simulated bus and the system
// bus without announcements both report their changes this way.
#ifndef TRV_PLATFORM_USB_DEVICECHANGES_H
#define TRV_PLATFORM_USB_DEVICECHANGES_H

#include <usb/USBBus.h>

#include <memory>
#include <vector>

namespace trvusb {

class AttachedDevices {
 public:
  explicit AttachedDevices(std::vector<std::shared_ptr<USBDeviceHandle>> now) : devices_(std::move(now)) {}
  // Reports the removals since the last look (in the order of that look),
  // then the arrivals (in bus order), and keeps `now`.
  void Update(std::vector<std::shared_ptr<USBDeviceHandle>> now, DeviceWatch::Callback callback, void* context);

 private:
  std::vector<std::shared_ptr<USBDeviceHandle>> devices_;
};

// A watch that looks at `bus` every `intervalMs` on a timer descriptor.
std::unique_ptr<DeviceWatch> MakePollingWatch(USBBus& bus, unsigned intervalMs, DeviceWatch::Callback callback,
                                              void* context);

}  // namespace trvusb

#endif
