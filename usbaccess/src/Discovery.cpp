/*
 * Tells one client callback as USB devices that carry a named service come and go.
 * StartServiceDiscovery checks the name against the description library and puts a one-shot timer
 * on the shared thread's run loop; Arm then opens the bus watch there and goes through the
 * attached devices. Later changes come in through Ready and Changed, and Examine decides whether a
 * device is reported. Work on the thread holds the thread's recursive lock. A non-null timer_
 * marks a started discovery, even long after the timer has fired, until Teardown drops it.
 */
#include "Discovery.h"

#include "DeviceDescriptionLibrary.h"
#include "Device.h"
#include "USBDevice.h"
#include "USBRequests.h"

#include <DeviceID/DMDeviceID.h>

#include <usb/USBBus.h>

namespace si {

// The thread may be null here; Usable then answers false and no start succeeds.
USBDiscovery::USBDiscovery() : thread_(AcquireDiscoveryThread()) {}

USBDiscovery::~USBDiscovery() {
  // The stop comes first because Teardown runs on the thread, which the release may end.
  DoStop();
  if (thread_) ReleaseDiscoveryThread();
}

SIDiscoveryStatus USBDiscovery::StartServiceDiscovery(const char* serviceName, SIDiscoveryCallback callback,
                                                      void* context, SIDiscoveryRef handle) {
  if (!serviceName || !callback) return 6;
  if (timer_) return 11;
  auto library = DeviceDescriptionLibrary::Shared();
  if (!library || !thread_) return 1;
  std::vector<const ServiceInfo*> services;
  // The list serves just for its count: a name without a service gives 5 before a member is
  // changed. Examine collects its own candidates later.
  if (library->CollectServices(kUSBTable, serviceName, false, services) < 1) return 5;
  callback_ = callback;
  context_ = context;
  handle_ = handle;
  generic_ = GenericDeviceSupport();
  serviceName_ = serviceName;
  // The context carries a bare pointer with no retain function, so this object must outlive the
  // timer; Teardown invalidates it.
  CFRunLoopTimerContext timerContext = {0, this, nullptr, nullptr, nullptr};
  {
    LockHolder hold(thread_->ThreadLock());
    if (!hold.Held()) return 1;
    // An interval of 0 makes the timer fire once, and the fire time of now makes that happen at
    // once.
    timer_ = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent(), 0, 0, 0, Arm, &timerContext);
    if (!timer_) return 1;
    CFRunLoopAddTimer(thread_->RunLoop(), timer_, kCFRunLoopDefaultMode);
  }
  CFRunLoopWakeUp(thread_->RunLoop());
  return 0;
}

// On the thread, a moment after the start: the watch's descriptors join
// the run loop, then the devices attached now are looked at. A device that
// arrives meanwhile is looked at once.
void USBDiscovery::Arm(CFRunLoopTimerRef, void* info) {
  auto* self = static_cast<USBDiscovery*>(info);
  LockHolder hold(self->thread_->ThreadLock());
  // A stop may have dropped the timer while this call waited for the lock.
  if (!self->timer_ || self->watch_) return;
  trvusb::USBBus& bus = trvusb::USBBus::Shared();
  self->watch_ = bus.WatchDevices(Changed, self);
  // Without a watch the devices attached now are still looked at, but later changes go unseen.
  if (self->watch_) self->sources_.Add(self->watch_->EventDescriptors(), Ready, self);
  for (const auto& device : bus.Devices())
    self->Arrived(device);
}

void USBDiscovery::Ready(void* context) {
  auto* self = static_cast<USBDiscovery*>(context);
  LockHolder hold(self->thread_->ThreadLock());
  if (self->watch_) self->watch_->HandleEvents();
}

void USBDiscovery::Changed(void* context, trvusb::DeviceWatch::Change change,
                           const std::shared_ptr<trvusb::USBDeviceHandle>& device) {
  auto* self = static_cast<USBDiscovery*>(context);
  if (change == trvusb::DeviceWatch::Change::arrived) {
    self->Arrived(device);
  } else {
    self->Left(device->Identity());
  }
}

void USBDiscovery::Arrived(const std::shared_ptr<trvusb::USBDeviceHandle>& device) {
  // The insert succeeds just the first time, so a device both listed by the bus and announced by
  // the watch is not examined twice. Left erases the identity, so a device plugged in again is
  // examined anew.
  if (examined_.insert(device->Identity()).second) Examine(device);
}

// Only a device that was reported as found is reported gone.
void USBDiscovery::Left(const std::string& identity) {
  examined_.erase(identity);
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    if (it->identity == identity) {
      // The record leaves devices_ before the callback runs, so Report works on a copy that no
      // change to the list can touch.
      DiscoveredDevice gone = std::move(*it);
      devices_.erase(it);
      Report(gone, kSIDeviceRemoved);
      return;
    }
  }
}

void USBDiscovery::Examine(const std::shared_ptr<trvusb::USBDeviceHandle>& device) {
  Text id = GetDeviceIDOverUSB(*device);
  if (!id) return;
  DiscoveredDevice record;
  record.identity = device->Identity();
  record.manufacturer = DeviceIDValue(id, "MANUFACTURER:", "MFG:");
  record.model = DeviceIDValue(id, "MODEL:", "MDL:");
  record.serial = DeviceIDValue(id, "SERN:", "SN:");
  const trvusb::DeviceDescriptor& d = device->Descriptor();
  // The device ID has priority and the string descriptors fill its gaps. In USB an index of 0
  // means that the device has no such string.
  if (!record.manufacturer && d.manufacturerIndex) {
    record.manufacturer = CopyUSBStringDescriptor(*device, d.manufacturerIndex);
  }
  if (!record.model && d.productIndex) record.model = CopyUSBStringDescriptor(*device, d.productIndex);
  if (!record.serial && d.serialIndex) record.serial = CopyUSBStringDescriptor(*device, d.serialIndex);

  auto library = DeviceDescriptionLibrary::Shared();
  std::vector<const ServiceInfo*> candidates;
  // With one of the three texts missing there are no candidates, and the device is not reported.
  if (record.manufacturer && record.model && record.serial && library) {
    const DeviceDescription* listed =
        library->FindDevice(kUSBTable, record.model->c_str(), record.manufacturer->c_str());
    if (listed) {
      const ServiceInfo* service = library->FindDeviceService(kUSBTable, listed, serviceName_.c_str());
      if (dynamic_cast<const Dot4ServiceInfo*>(service)) return;  // never reported
      if (service) candidates.push_back(service);
    } else if (generic_ && library->FindString(kVendorName, record.manufacturer->c_str()) != kNoString) {
      record.generic = true;
      library->CollectServices(kUSBTable, serviceName_.c_str(), true, candidates);
    }
  }
  // The first candidate that fits ends the search, so one examination gives at most one report. A
  // service of neither type below does not fit.
  for (const ServiceInfo* service : candidates) {
    bool fits = false;
    if (const auto* usb = dynamic_cast<const USBServiceInfo*>(service)) {
      fits = HasUSBInterface(*device, usb->interfaceClass, usb->interfaceSubclass);
    } else if (const auto* bidi = dynamic_cast<const BiDiUSBServiceInfo*>(service)) {
      fits = CheckBiDiChannelExists(id->c_str(), bidi->channel) != 0;
    }
    if (fits) {
      // The report must come before the move, which empties the record.
      Report(record, kSIDeviceFound);
      devices_.push_back(std::move(record));
      return;
    }
  }
}

// The generic mark is kept in the record, so the removal carries the same extra flag as the
// arrival did.
void USBDiscovery::Report(const DiscoveredDevice& record, std::uint32_t flags) {
  if (record.generic) flags |= kSIDeviceGeneric;
  Device* device = CreateResolvedDevice(Lent(record.serial), Lent(record.manufacturer), Lent(record.model), nullptr);
  if (!device || !callback_) {
    delete device;
    return;
  }
  // Once the callback is called, nothing here deletes the device.
  try {
    callback_(handle_, serviceName_.c_str(), reinterpret_cast<SIDeviceRef>(device), flags, context_);
  } catch (...) {
    // the client's exception stays here
  }
}

void USBDiscovery::Teardown(void* context) {
  auto* self = static_cast<USBDiscovery*>(context);
  // The sources go before the watch whose descriptors they hold; the other way round the run loop
  // would still be polling descriptors of a destroyed watch.
  self->sources_.Clear();
  self->watch_.reset();
  if (self->timer_) {
    CFRunLoopTimerInvalidate(self->timer_);
    CFRelease(self->timer_);
    self->timer_ = nullptr;
  }
  self->devices_.clear();
  self->examined_.clear();
}

// Perform returns after Teardown has run, or answers false when it cannot be scheduled, and then
// the work is done here. A caller on another thread must not hold the thread's lock, since
// Teardown waits for it there.
void USBDiscovery::DoStop() {
  if (timer_ && thread_) {
    if (!thread_->Perform(Teardown, this)) {
      LockHolder hold(thread_->ThreadLock());
      Teardown(this);
    }
  }
  // Cleared after the teardown, so a report still running on the thread keeps its callback and
  // name.
  callback_ = nullptr;
  context_ = nullptr;
  generic_ = false;
  serviceName_.clear();
}

SIDiscoveryStatus USBDiscovery::StopServiceDiscovery() {
  if (!timer_) return 12;
  DoStop();
  return 0;
}

SIDiscoveryStatus USBDiscovery::GetParameter(const char* key, void** value) const {
  if (!key || !value) return 6;
  *value = nullptr;
  if (parameters_.empty()) return 13;
  auto found = parameters_.find(key);
  if (found == parameters_.end()) return 13;
  *value = found->second;
  return 0;
}

SIDiscoveryStatus USBDiscovery::SetParameter(const char* key, void* value) {
  if (!key || !value) return 6;
  // The key is copied but the value is kept as the caller's bare pointer. A second call with the
  // same key replaces it, and a stop leaves the parameters in place.
  parameters_[key] = value;
  return 0;
}

}  // namespace si
