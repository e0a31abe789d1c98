/*
 * Turns the departure of one USB device into a single log line and transport status 2. The run
 * loop calls Ready for the watch's descriptors, Ready lets the watch handle its events, and
 * Changed passes on only the departure of the device with the stored identity.
 */
#include "DeviceGoneNotice.h"

#include "SystemLog.h"

namespace dot4 {

Dot4DeviceGoneNotice::Dot4DeviceGoneNotice(trvusb::USBBus& bus, std::string identity, Dot4Transport* transport)
    : identity_(std::move(identity)), transport_(transport) {
  watch_ = bus.WatchDevices(Changed, this);
  if (watch_ && !watch_->Announced()) watch_.reset();  // a watch that only looks at the bus: the failed read tells
  if (!watch_) {
    Dot4NoticeLog(
        "no device-gone notices (the USB layer announces no removals): an unplugged printer ends the "
        "daemon through its failed read");
    return;
  }
  sources_.Add(watch_->EventDescriptors(), Ready, this);
}

Dot4DeviceGoneNotice::~Dot4DeviceGoneNotice() {
  // The sources wait on the watch's descriptors, so they are cleared while the watch still exists.
  sources_.Clear();
  watch_.reset();
}

void Dot4DeviceGoneNotice::Gone() {
  // A removal notice and a failed transfer may both report the loss.
  if (gone_) return;
  gone_ = true;
  Dot4NoticeLog("the printer is gone (" + identity_ + "): the session ends");
  Dot4TransportStatus(transport_, 2);
}

void Dot4DeviceGoneNotice::Ready(void* context) {
  auto* self = static_cast<Dot4DeviceGoneNotice*>(context);
  if (self->watch_) self->watch_->HandleEvents();
}

void Dot4DeviceGoneNotice::Changed(void* context, trvusb::DeviceWatch::Change change,
                                   const std::shared_ptr<trvusb::USBDeviceHandle>& device) {
  auto* self = static_cast<Dot4DeviceGoneNotice*>(context);
  if (change == trvusb::DeviceWatch::Change::left && device->Identity() == self->identity_) self->Gone();
}

}  // namespace dot4
