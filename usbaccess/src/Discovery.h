// Discovery of USB printers that offer a named service: each one is
// reported to the client's callback when it arrives and when it goes away.
// The bus's arrivals and removals are watched from the shared discovery
// thread.
#ifndef TRV_USBACCESS_DISCOVERY_H
#define TRV_USBACCESS_DISCOVERY_H

#include <TRVServicesInterface/TRVServicesInterface.h>

#include "Address.h"
#include "DiscoveryThread.h"

#include <usb/RunLoopEventSources.h>
#include <usb/USBBus.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace si {

struct DiscoveredDevice {
  std::string identity;  // the bus's name of the attachment
  Text manufacturer, model, serial;
  bool generic = false;
};

class USBDiscovery {
 public:
  USBDiscovery();
  ~USBDiscovery();
  bool Usable() const { return thread_ != nullptr; }

  SIDiscoveryStatus StartServiceDiscovery(const char* serviceName, SIDiscoveryCallback callback, void* context,
                                          SIDiscoveryRef handle);
  SIDiscoveryStatus StopServiceDiscovery();
  SIDiscoveryStatus GetParameter(const char* key, void** value) const;
  SIDiscoveryStatus SetParameter(const char* key, void* value);

 private:
  static void Arm(CFRunLoopTimerRef timer, void* info);
  static void Ready(void* context);
  static void Changed(void* context, trvusb::DeviceWatch::Change change,
                      const std::shared_ptr<trvusb::USBDeviceHandle>& device);
  static void Teardown(void* context);
  void Arrived(const std::shared_ptr<trvusb::USBDeviceHandle>& device);
  void Left(const std::string& identity);
  void Examine(const std::shared_ptr<trvusb::USBDeviceHandle>& device);
  void Report(const DiscoveredDevice& record, std::uint32_t flags);
  void DoStop();

  DiscoveryThread* thread_ = nullptr;
  SIDiscoveryRef handle_ = nullptr;
  SIDiscoveryCallback callback_ = nullptr;
  void* context_ = nullptr;
  std::string serviceName_;
  bool generic_ = false;
  CFRunLoopTimerRef timer_ = nullptr;  // held while started: arms the watch on the thread
  std::unique_ptr<trvusb::DeviceWatch> watch_;
  trvusb::RunLoopEventSources sources_;  // the watch's descriptors on the thread's run loop
  std::map<std::string, void*> parameters_;
  std::vector<DiscoveredDevice> devices_;  // reported, in arrival order
  std::set<std::string> examined_;         // attached now and looked at already
};

}  // namespace si

#endif
