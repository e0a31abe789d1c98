/*
 * Gives a service's device ID to code that reaches these classes by class name and selector, and
 * splits a device ID's command set into tokens. The factory makes an autoreleased provider for one
 * service info; the provider asks the device at the first deviceID() and keeps the answer. The
 * class registrations tie the selectors to plain functions that cast the object and call the C++
 * method.
 */
#include <commandfilter/ADMDeviceIDServices.h>

#include <DeviceID/DMDeviceID.h>

#include <objcruntime/AutoreleasePool.h>

#include <CoreFoundation/TRVCFOwner.h>

namespace {

// The provider's device ID: a CFStringRef kept by the provider.
void* DeviceIDByName(objc::Object* self, objc::SEL) {
  return const_cast<void*>(static_cast<const void*>(static_cast<ADMDeviceIDAccessProvider*>(self)->deviceID()));
}

objc::Object* AccessProviderByName(objc::Object* self, objc::SEL, objc::Object* serviceInfo) {
  return static_cast<ADMDeviceIDServiceFactory*>(self)->deviceIDAccessProviderForServiceInfo(serviceInfo);
}

OBJC_REGISTER_CLASS(kADMDeviceIDAccessProvider, {"ADMDeviceIDAccessProvider",
                                                 nullptr,
                                                 []() -> objc::Object* { return new ADMDeviceIDAccessProvider(); },
                                                 {},
                                                 {{"deviceID", "^v@:", reinterpret_cast<objc::IMP>(&DeviceIDByName)}}});

OBJC_REGISTER_CLASS(kADMDeviceIDServiceFactory, {"ADMDeviceIDServiceFactory",
                                                 nullptr,
                                                 []() -> objc::Object* { return new ADMDeviceIDServiceFactory(); },
                                                 {},
                                                 {{"deviceIDAccessProviderForServiceInfo:", "@@:@",
                                                   reinterpret_cast<objc::IMP>(&AccessProviderByName)}}});

std::string TrimmedToken(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  // Text of blanks alone becomes empty, which the interpreter drops.
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

ADMDeviceIDAccessProvider::~ADMDeviceIDAccessProvider() = default;

void ADMDeviceIDAccessProvider::setServiceInfo(ADMServiceInfo* serviceInfo) {
  serviceInfo_ = ObjectOwner<ADMServiceInfo>::Retained(serviceInfo);
}

CFStringRef ADMDeviceIDAccessProvider::deviceID() {
  if (asked_) return deviceID_;
  // Set before the request, so a failed one is not repeated. It also means that a service info set
  // after the first call no longer changes the ID.
  asked_ = true;
  ADMDeviceBase* device = serviceInfo_ ? serviceInfo_->device() : nullptr;
  // The string arrives with a reference that deviceID_ takes over; callers of deviceID() borrow
  // it.
  if (device) *deviceID_.out() = device->newRetrievedDeviceIDWithTimeout(0);
  return deviceID_;
}

objc::Class ADMDeviceIDServiceFactory::runtimeClass() { return kADMDeviceIDServiceFactory; }

ADMDeviceIDAccessProvider* ADMDeviceIDServiceFactory::deviceIDAccessProviderForServiceInfo(objc::Object* serviceInfo) {
  auto* provider = static_cast<ADMDeviceIDAccessProvider*>(objc::class_createInstance(kADMDeviceIDAccessProvider));
  // An object of another class becomes null here, and the provider then has no device ID to give.
  provider->setServiceInfo(dynamic_cast<ADMServiceInfo*>(serviceInfo));
  return static_cast<ADMDeviceIDAccessProvider*>(objc::Autorelease(provider));
}

ADMDeviceIDInterpreter::ADMDeviceIDInterpreter(CFStringRef deviceID) {
  TRVCFOwner<CFStringRef> list(deviceID ? DeviceIDCreateValueList(deviceID, CFSTR("CMD:"), CFSTR("COMMAND SET:"))
                                        : nullptr);
  if (!list) return;
  // "PJL, NVL" splits into "PJL" and " NVL"; trimming turns the second into "NVL".
  TRVCFOwner<CFArrayRef> items(CFStringCreateArrayBySeparatingStrings(nullptr, list, CFSTR(",")));
  const CFIndex count = items ? CFArrayGetCount(items) : 0;
  for (CFIndex i = 0; i < count; ++i) {
    auto item = static_cast<CFStringRef>(CFArrayGetValueAtIndex(items, i));
    char text[256];
    // An item whose UTF-8 form needs more than 255 bytes is skipped, and the rest are still read.
    if (!CFStringGetCString(item, text, sizeof text, kCFStringEncodingUTF8)) continue;
    std::string token = TrimmedToken(text);
    if (!token.empty()) languages_.push_back(std::move(token));
  }
}
