#include "ADMUSBDevice.h"

#include <Core/DMServiceURI.h>

#include <cstdlib>
#include <string>

namespace {

constexpr CFIndex kMaxNameBytes = 1024;

// The UTF-8 text of a string value, or "" for anything else.
std::string Text(CFTypeRef value) {
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return {};
  char buffer[kMaxNameBytes];
  if (!CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8)) return {};
  return buffer;
}

// The library's address of a service: its URI when it is a USB one, else
// one built from the vendor, the model and the serial number.
std::string AddressOf(CFDictionaryRef info) {
  std::string uri = Text(CFDictionaryGetValue(info, kURIProp));
  if (uri.rfind("usb://", 0) == 0) return uri;
  const std::string vendor = Text(CFDictionaryGetValue(info, kVendorNameProp));
  const std::string model = Text(CFDictionaryGetValue(info, kModelNameProp));
  if (vendor.empty() || model.empty()) return {};
  std::string address = "usb://" + vendor + "/" + model;
  CFTypeRef params = CFDictionaryGetValue(info, kParamsProp);
  if (params && CFGetTypeID(params) == CFDictionaryGetTypeID()) {
    const std::string serial = Text(CFDictionaryGetValue(static_cast<CFDictionaryRef>(params), kSerialNumberParam));
    if (!serial.empty()) address += "?serial=" + serial;
  }
  return address;
}

}  // namespace

ADMUSBDevice::~ADMUSBDevice() { SIDeviceRelease(device_); }

bool ADMUSBDevice::initFromInfo(CFDictionaryRef info, IDMDeviceHandler*) {
  if (!info || device_) return false;
  address_ = AddressOf(info);
  if (address_.empty()) return false;
  // Resolves at once: the printer must be attached and its device ID must
  // name the address's vendor and model.
  if (SIDeviceCreateWithAddress(address_.c_str(), &device_) != 0 || !device_) {
    device_ = nullptr;
    return false;
  }
  return cachedDeviceID() != nullptr;
}

CFStringRef ADMUSBDevice::newRetrievedDeviceIDWithTimeout(double) {
  if (!device_) return nullptr;
  char* id = SIDeviceCopyDeviceIDString(device_);
  if (!id) return nullptr;
  CFStringRef text = id[0] ? CFStringCreateWithCString(nullptr, id, kCFStringEncodingUTF8) : nullptr;
  SIDeviceReleaseString(id);
  return text;
}

CFDictionaryRef ADMUSBDevice::retrieveParameters(CFArrayRef asked, IDMDeviceHandler*) {
  return newParametersFromDeviceID(asked);
}

OBJC_REGISTER_CLASS(kUSBDeviceClass,
                    {"ADMUSBDevice", "ADMDeviceBase", []() -> objc::Object* { return new ADMUSBDevice(); }, {}, {}});
