// The end of the transport's printer: the USB layer's removal notice for
// its device, watched on the engine's run loop, or a transfer that finds
// the device gone, whichever comes first. Logged once, then reported to
// the transport as status 2 (which stops the engine).
#ifndef TRV_DOT4D_DEVICEGONENOTICE_H
#define TRV_DOT4D_DEVICEGONENOTICE_H

#include "Transport.h"

#include <CoreFoundation/CoreFoundation.h>
#include <usb/RunLoopEventSources.h>
#include <usb/USBBus.h>

#include <memory>
#include <string>

namespace dot4 {

class Dot4DeviceGoneNotice {
 public:
  // Watches the device the bus names `identity` on the calling thread's
  // run loop. Without removal notices from the bus (no hotplug) nothing is
  // watched and one line says so.
  Dot4DeviceGoneNotice(trvusb::USBBus& bus, std::string identity, Dot4Transport* transport);
  ~Dot4DeviceGoneNotice();
  Dot4DeviceGoneNotice(const Dot4DeviceGoneNotice&) = delete;
  Dot4DeviceGoneNotice& operator=(const Dot4DeviceGoneNotice&) = delete;

  bool Watching() const { return watch_ != nullptr; }
  // The device has gone: logged and reported the first time only.
  void Gone();

 private:
  static void Ready(void* context);
  static void Changed(void* context, trvusb::DeviceWatch::Change change,
                      const std::shared_ptr<trvusb::USBDeviceHandle>& device);

  std::string identity_;
  Dot4Transport* transport_;
  std::unique_ptr<trvusb::DeviceWatch> watch_;
  trvusb::RunLoopEventSources sources_;  // the watch's descriptors
  bool gone_ = false;
};

}  // namespace dot4

#endif
