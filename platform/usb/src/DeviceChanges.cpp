/*
 * Compares two looks at a bus and calls back for the devices that left or arrived in between. The
 * polling watch takes its first look when it is built, so devices already attached then are not
 * reported. Its timer descriptor turns readable once per period, and the owner must then call
 * HandleEvents, which takes the next look and makes the callbacks on the calling thread.
 */
#include "DeviceChanges.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <set>
#include <string>

namespace trvusb {

void AttachedDevices::Update(std::vector<std::shared_ptr<USBDeviceHandle>> now, DeviceWatch::Callback callback,
                             void* context) {
  std::set<std::string> before, after;
  for (const auto& device : devices_)
    before.insert(device->Identity());
  for (const auto& device : now)
    after.insert(device->Identity());
  // The old handles stay alive in a local until the end, so a removal callback still gets a usable
  // device.
  std::vector<std::shared_ptr<USBDeviceHandle>> previous = std::move(devices_);
  devices_ = std::move(now);
  for (const auto& device : previous) {
    if (after.count(device->Identity()) == 0) callback(context, DeviceWatch::Change::left, device);
  }
  for (const auto& device : devices_) {
    if (before.count(device->Identity()) == 0) callback(context, DeviceWatch::Change::arrived, device);
  }
}

namespace {

class PollingWatch final : public DeviceWatch {
 public:
  PollingWatch(USBBus& bus, int timer, DeviceWatch::Callback callback, void* context)
      : bus_(bus), timer_(timer), callback_(callback), context_(context), attached_(bus.Devices()) {}
  ~PollingWatch() override { ::close(timer_); }

  std::vector<int> EventDescriptors() override { return {timer_}; }
  void HandleEvents() override {
    std::uint64_t expirations = 0;
    // The timer does not block: without an expiry the read fails and the bus is left alone.
    // Several missed periods come as one count and cost one look.
    if (::read(timer_, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations)) return;
    attached_.Update(bus_.Devices(), callback_, context_);
  }
  bool Announced() const override { return false; }

 private:
  USBBus& bus_;
  int timer_;
  DeviceWatch::Callback callback_;
  void* context_;
  AttachedDevices attached_;
};

}  // namespace

std::unique_ptr<DeviceWatch> MakePollingWatch(USBBus& bus, unsigned intervalMs, DeviceWatch::Callback callback,
                                              void* context) {
  if (!callback || intervalMs == 0) return nullptr;
  int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer < 0) return nullptr;
  itimerspec period{};
  period.it_interval.tv_sec = intervalMs / 1000;
  // For example, 1500 ms gives 1 s and 500000000 ns. A zero it_value would disarm the timer, hence
  // the refusal of a zero interval above.
  period.it_interval.tv_nsec = static_cast<long>(intervalMs % 1000) * 1000000L;
  period.it_value = period.it_interval;
  if (timerfd_settime(timer, 0, &period, nullptr) != 0) {
    ::close(timer);
    return nullptr;
  }
  return std::make_unique<PollingWatch>(bus, timer, callback, context);
}

}  // namespace trvusb
