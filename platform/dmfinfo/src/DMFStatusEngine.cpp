// The status engines and the device-ID engine. Through CUPS the plug-in
// knows what CUPS_SC_CMD_GET_STATE tells, as a printer state, and the serial
// number of the device ID, and checks them with a sequence of its own; the
// simulated printer answers its scenario, one entry of "updates" per update.
#include <dmfinfo/DMFCupsChannel.h>
#include "DMFDeviceIDField.h"
#include "DMFObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A device ID of the side channel: at most this many bytes.
constexpr int kMaxDeviceID = 4096;
// A status update asks CUPS for the state at most this long.
constexpr double kStateTimeout = 1.0;
// A status engine asks for the device ID until one comes, at most this often
// and each time at most this long (a time-out that is not positive would
// wait for ever).
constexpr int kDeviceIDAsks = 3;
constexpr double kMinDeviceIDTimeout = 0.1;
constexpr double kMaxDeviceIDTimeout = 7.0;

// The device ID through CUPS's side channel, as text and as a string; a null
// string when the backend gives none (no answer, empty, longer than the
// bound, not UTF-8).
TRVCFOwner<CFStringRef> ReadCupsDeviceID(double timeout, std::string& text) {
  std::vector<char> buffer(kMaxDeviceID);
  int length = kMaxDeviceID;
  if (DMFSideChannelRequest(CUPS_SC_CMD_GET_DEVICE_ID, buffer.data(), &length, timeout) != CUPS_SC_STATUS_OK)
    return TRVCFOwner<CFStringRef>();  // none, or longer than the bound (CUPS_SC_STATUS_TOO_BIG)
  length = std::clamp(length, 0, kMaxDeviceID);
  // The text ends at its first NUL; bytes that are not UTF-8 give no ID.
  const auto end = std::find(buffer.begin(), buffer.begin() + length, '\0');
  if (end == buffer.begin()) return TRVCFOwner<CFStringRef>();
  TRVCFOwner<CFStringRef> id(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(buffer.data()),
                                                     end - buffer.begin(), kCFStringEncodingUTF8, false));
  if (id.get() != nullptr) text.assign(buffer.begin(), end);
  return id;
}

class CupsStatusEngine final : public DMFStatusEngine {
 public:
  explicit CupsStatusEngine(double timeout)
      : timeout_(std::isnan(timeout) ? kMaxDeviceIDTimeout
                                     : std::clamp(timeout, kMinDeviceIDTimeout, kMaxDeviceIDTimeout)) {
    const void* steps[] = {CFSTR("kCheckPrinterAndSuppliesStatus")};
    sequence_ = TRVCFOwner<CFArrayRef>(CFArrayCreate(nullptr, steps, 1, &kCFTypeArrayCallBacks));
  }
  void Update() override {
    if (deviceIDAsks_ < kDeviceIDAsks) ReadSerialNumber();
    char state = 0;
    int length = 1;
    if (DMFSideChannelRequest(CUPS_SC_CMD_GET_STATE, &state, &length, kStateTimeout) == CUPS_SC_STATUS_OK &&
        length == 1) {
      state_ = TRVCFOwner<CFStringRef>(CFStringCreateWithCString(
          nullptr, DMFPrinterStateName(static_cast<unsigned char>(state)), kCFStringEncodingUTF8));
    } else {
      state_ = TRVCFOwner<CFStringRef>();  // CUPS cannot tell
    }
  }
  CFTypeRef CopyValue(CFStringRef key) const override {
    CFTypeRef value = nullptr;
    if (CFEqual(key, CFSTR("check-sequence")))
      value = sequence_.get();
    else if (CFEqual(key, CFSTR("printer-state")))
      value = state_.get();
    else if (CFEqual(key, CFSTR("device-serial-number")))
      value = serialNumber_.get();
    return value != nullptr ? CFRetain(value) : nullptr;
  }

 private:
  // The serial number of the printer's device ID ("SERN:", else "SN:"). The
  // device ID is read once; a device ID without a serial number (or with an
  // empty one) gives none.
  void ReadSerialNumber() {
    ++deviceIDAsks_;
    std::string text;
    if (ReadCupsDeviceID(timeout_, text).get() == nullptr) return;  // asked again next update
    deviceIDAsks_ = kDeviceIDAsks;
    const auto serial = DMFDeviceIDField(text, "SERN:", "SN:");
    if (serial && !serial->empty())
      serialNumber_ = TRVCFOwner<CFStringRef>(
          CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(serial->data()),
                                  static_cast<CFIndex>(serial->size()), kCFStringEncodingUTF8, false));
  }

  const double timeout_;
  int deviceIDAsks_ = 0;
  TRVCFOwner<CFArrayRef> sequence_;
  TRVCFOwner<CFStringRef> state_;
  TRVCFOwner<CFStringRef> serialNumber_;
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

std::unique_ptr<DMFStatusEngine> DMFCreateStatusEngine(std::shared_ptr<const DMFScenario> scenario, double timeout) {
  if (scenario == nullptr) return std::make_unique<CupsStatusEngine>(timeout);
  return std::make_unique<SimulatedStatusEngine>(std::move(scenario));
}

CFStringRef DMFDeviceIDEngine::CreateDeviceID() const {
  if (scenario_ != nullptr)
    return scenario_->deviceID.get() != nullptr ? static_cast<CFStringRef>(CFRetain(scenario_->deviceID)) : nullptr;
  std::string text;
  return ReadCupsDeviceID(timeout_, text).release();
}
