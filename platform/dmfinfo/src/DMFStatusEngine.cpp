// The status engines and the device-ID engine. Through CUPS the plug-in
// knows what CUPS_SC_CMD_GET_STATE tells, as a printer state, and checks it
// with a sequence of its own; the simulated printer answers its scenario,
// one entry of "updates" per update.
#include "DMFCupsChannel.h"
#include "DMFObjects.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A device ID of the side channel: at most this many bytes.
constexpr int kMaxDeviceID = 4096;
// A status update asks CUPS at most this long.
constexpr double kStateTimeout = 1.0;

class CupsStatusEngine final : public DMFStatusEngine {
 public:
  CupsStatusEngine() {
    const void* steps[] = {CFSTR("kCheckPrinterAndSuppliesStatus")};
    sequence_ = __CFOwner<CFArrayRef>(CFArrayCreate(nullptr, steps, 1, &kCFTypeArrayCallBacks));
  }
  void Update() override {
    char state = 0;
    int length = 1;
    if (DMFSideChannelRequest(CUPS_SC_CMD_GET_STATE, &state, &length, kStateTimeout) == CUPS_SC_STATUS_OK &&
        length == 1) {
      state_ = __CFOwner<CFStringRef>(CFStringCreateWithCString(
          nullptr, DMFPrinterStateName(static_cast<unsigned char>(state)), kCFStringEncodingUTF8));
    } else {
      state_ = __CFOwner<CFStringRef>();  // CUPS cannot tell
    }
  }
  CFTypeRef CopyValue(CFStringRef key) const override {
    CFTypeRef value = nullptr;
    if (CFEqual(key, CFSTR("check-sequence")))
      value = sequence_.get();
    else if (CFEqual(key, CFSTR("printer-state")))
      value = state_.get();
    return value != nullptr ? CFRetain(value) : nullptr;
  }

 private:
  __CFOwner<CFArrayRef> sequence_;
  __CFOwner<CFStringRef> state_;
};

class SimulatedStatusEngine final : public DMFStatusEngine {
 public:
  explicit SimulatedStatusEngine(std::shared_ptr<const DMFScenario> scenario) : scenario_(std::move(scenario)) {}
  void Update() override { updates_ = std::min(updates_ + 1, scenario_->updates.size() + 1); }
  CFTypeRef CopyValue(CFStringRef key) const override {
    CFTypeRef value = scenario_->StatusValue(key, updates_);
    return value != nullptr ? CFRetain(value) : nullptr;
  }

 private:
  std::shared_ptr<const DMFScenario> scenario_;
  std::size_t updates_ = 0;
};

}  // namespace

std::unique_ptr<DMFStatusEngine> DMFCreateStatusEngine(std::shared_ptr<const DMFScenario> scenario) {
  if (scenario == nullptr) return std::make_unique<CupsStatusEngine>();
  return std::make_unique<SimulatedStatusEngine>(std::move(scenario));
}

CFStringRef DMFDeviceIDEngine::CreateDeviceID() const {
  if (scenario_ != nullptr)
    return scenario_->deviceID.get() != nullptr ? static_cast<CFStringRef>(CFRetain(scenario_->deviceID)) : nullptr;
  std::vector<char> buffer(kMaxDeviceID);
  int length = kMaxDeviceID;
  if (DMFSideChannelRequest(CUPS_SC_CMD_GET_DEVICE_ID, buffer.data(), &length, timeout_) != CUPS_SC_STATUS_OK)
    return nullptr;  // none, or longer than the bound (CUPS_SC_STATUS_TOO_BIG)
  length = std::clamp(length, 0, kMaxDeviceID);
  // The text ends at its first NUL; bytes that are not UTF-8 give no ID.
  auto const end = std::find(buffer.begin(), buffer.begin() + length, '\0');
  if (end == buffer.begin()) return nullptr;
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(buffer.data()), end - buffer.begin(),
                                 kCFStringEncodingUTF8, false);
}
