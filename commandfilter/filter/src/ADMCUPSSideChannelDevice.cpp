/*
 * Answers the device model's questions about a printer that is reached through the CUPS side
 * channel. initFromInfo flattens the connection properties, and retrieveParameters serves keys
 * from them, filling in model and vendor names where they are missing. The device ID and the
 * reachability check are live requests to the backend. Both share one request time-out, which
 * grows when a request times out and stays raised for later ones, so initFromInfo must set it
 * before they run.
 */
#include <commandfilter/ADMCUPSSideChannelDevice.h>

#include <commandfilter/ACommandFilterEnvironment.h>

#include <Core/DMServiceURI.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <dmfinfo/DMFCupsChannel.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr double kTimeoutStep = 20.0;
constexpr double kLargestTimeout = 60.0;

OBJC_REGISTER_CLASS(kADMCUPSSideChannelDevice, {"ADMCUPSSideChannelDevice",
                                                "ADMDeviceBase",
                                                []() -> objc::Object* { return new ADMCUPSSideChannelDevice(); },
                                                {"IDMDevice"},
                                                {}});

void MergeEntry(const void* key, const void* value, void* into) {
  CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(into), key, value);
}

}  // namespace

objc::Class ADMCUPSSideChannelDevice::runtimeClass() { return kADMCUPSSideChannelDevice; }

ADMCUPSSideChannelDevice::~ADMCUPSSideChannelDevice() = default;

// Entries of the nested parameter dictionary are copied to the top level and replace entries with
// the same key there. Null info gives an empty set of properties and still succeeds.
bool ADMCUPSSideChannelDevice::initFromInfo(CFDictionaryRef info, IDMDeviceHandler*) {
  TRVCFOwner<CFMutableDictionaryRef> merged(
      info ? CFDictionaryCreateMutableCopy(nullptr, 0, info)
           : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFTypeRef params = info ? CFDictionaryGetValue(info, kParamsProp) : nullptr;
  if (params && CFGetTypeID(params) == CFDictionaryGetTypeID())
    CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(params), MergeEntry, merged.get());
  *connectionProperties_.out() = CFDictionaryCreateCopy(nullptr, merged);
  sideChannelRequestTimeout_ = kTimeoutStep;
  return true;
}

// The caller owns the returned dictionary. Keys without a known value are left out, while model
// and vendor names are present even if not asked for.
CFDictionaryRef ADMCUPSSideChannelDevice::retrieveParameters(CFArrayRef keys, IDMDeviceHandler*) {
  CFMutableDictionaryRef result =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  const CFIndex count = keys ? CFArrayGetCount(keys) : 0;
  for (CFIndex i = 0; i < count; ++i) {
    const void* key = CFArrayGetValueAtIndex(keys, i);
    const void* value = connectionProperties_ && key ? CFDictionaryGetValue(connectionProperties_, key) : nullptr;
    if (value) CFDictionarySetValue(result, key, value);
  }
  if (!CFDictionaryContainsKey(result, kModelNameProp)) CFDictionarySetValue(result, kModelNameProp, ppdModelName());
  if (!CFDictionaryContainsKey(result, kVendorNameProp)) CFDictionarySetValue(result, kVendorNameProp, vendorName());
  return result;
}

CFStringRef ADMCUPSSideChannelDevice::vendorName() { return CFSTR("Varnholt"); }

// Taken from the PPD's "ModelName" attribute. The device keeps the string, so callers must not
// release it.
CFStringRef ADMCUPSSideChannelDevice::ppdModelName() {
  if (ppdModelName_) return ppdModelName_;
  ACommandFilterEnvironment* environment = ACommandFilterEnvironment::environment();
  ppd_file_t* ppd = environment ? environment->printerPPDFile() : nullptr;
  ppd_attr_t* attribute = ppd ? ppdFindAttr(ppd, "ModelName", nullptr) : nullptr;
  if (attribute && attribute->value)
    *ppdModelName_.out() = CFStringCreateWithCString(nullptr, attribute->value, kCFStringEncodingUTF8);
  // An empty string stands for a missing name, because the dictionary in retrieveParameters cannot
  // hold null. It also marks the lookup as done.
  if (!ppdModelName_) *ppdModelName_.out() = CFSTR("");
  return ppdModelName_;
}

// From 20 the time-out goes to 40 and then 60; the next call returns false, which ends the
// callers' retries.
bool ADMCUPSSideChannelDevice::increaseSideChannelRequestTimeout() {
  if (sideChannelRequestTimeout_ >= kLargestTimeout) return false;
  sideChannelRequestTimeout_ = std::min(sideChannelRequestTimeout_ + kTimeoutStep, kLargestTimeout);
  return true;
}

// Doubles the buffer, or gives an empty one its initial size. False means the limit was already
// reached. Like the time-out, the larger size is kept for later requests.
bool ADMCUPSSideChannelDevice::increaseDeviceIDStringBuffer() {
  if (deviceIDStringBuffer_.size() >= kLargestDeviceIDBufferLength) return false;
  deviceIDStringBuffer_.resize(deviceIDStringBuffer_.empty() ? kInitialDeviceIDBufferLength
                                                             : deviceIDStringBuffer_.size() * 2);
  return true;
}

// Asks again after a time-out or a too-small buffer, each time with the matching limit raised.
// Both limits are bounded, so the loop ends. The caller releases the string; null means no device
// ID was obtained.
CFStringRef ADMCUPSSideChannelDevice::newRetrievedDeviceIDWithTimeout(double) {
  if (deviceIDStringBuffer_.empty()) deviceIDStringBuffer_.resize(kInitialDeviceIDBufferLength);
  for (;;) {
    // One byte stays free for the terminating zero.
    int length = static_cast<int>(deviceIDStringBuffer_.size() - 1);
    // The length goes in as the room available and comes back as the size of the answer.
    const cups_sc_status_t status = DMFSideChannelRequest(CUPS_SC_CMD_GET_DEVICE_ID, deviceIDStringBuffer_.data(),
                                                          &length, sideChannelRequestTimeout_);
    if (status == CUPS_SC_STATUS_OK) {
      if (length <= 0) return nullptr;
      // The reported length is held within the buffer, so the terminating zero written next cannot
      // land outside it.
      length = std::min(length, static_cast<int>(deviceIDStringBuffer_.size() - 1));
      deviceIDStringBuffer_[static_cast<std::size_t>(length)] = '\0';
      // The text ends at the first zero byte, so a terminator or padding counted in the answer
      // does not become part of the device ID.
      const std::size_t text = std::strlen(deviceIDStringBuffer_.data());
      return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(deviceIDStringBuffer_.data()),
                                     static_cast<CFIndex>(text), kCFStringEncodingASCII, false);
    }
    if (status == CUPS_SC_STATUS_TIMEOUT) {
      if (!increaseSideChannelRequestTimeout()) return nullptr;
    } else if (status == CUPS_SC_STATUS_TOO_BIG) {
      if (!increaseDeviceIDStringBuffer()) return nullptr;
    } else {
      return nullptr;
    }
  }
}

bool ADMCUPSSideChannelDevice::isReachable() {
  for (;;) {
    // Buffer and length are set afresh for each try, since the request writes to both.
    char state[4] = {0, 0, 0, 0};
    int length = sizeof state;
    const cups_sc_status_t status =
        DMFSideChannelRequest(CUPS_SC_CMD_GET_STATE, state, &length, sideChannelRequestTimeout_);
    // The answer must be exactly one byte. A printer that reports itself busy or in error still
    // counts as reachable; only the offline state does not.
    if (status == CUPS_SC_STATUS_OK) return length == 1 && state[0] != CUPS_SC_STATE_OFFLINE;
    // Only a time-out is worth another try, with a longer limit. Another failure status means
    // unreachable at once.
    if (status != CUPS_SC_STATUS_TIMEOUT || !increaseSideChannelRequestTimeout()) return false;
  }
}
