// The serialised form of a service info: its property dictionary as a
// binary property list. Only the properties travel: state, delegate, run
// loop, device, IO provider and model info stay behind.
#include "serviceinfo/ADMServiceInfoImp.h"

#include <Core/DMLog.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <vector>

namespace {

// A service info's properties fill a few hundred bytes; anything far
// larger is no service info and is not read.
constexpr CFIndex kMaxServiceInfoBytes = 64 * 1024;

void DataLog(CFStringRef format, CFTypeRef argument = nullptr) {
  if (DMIsLoggingEnabled()) DMFLog(CFSTR("warnings"), format, argument);
}

bool HasType(CFTypeRef value, CFTypeID type) { return value && CFGetTypeID(value) == type; }

// String keys, the names as strings and the parameters as a dictionary:
// every reader of the service info relies on that.
bool WellTyped(CFDictionaryRef properties) {
  const CFIndex count = CFDictionaryGetCount(properties);
  std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(properties, keys.data(), values.data());
  const CFStringRef names[] = {kURIProp,        kDeviceClassProp, kServiceNameProp,   kModelNameProp,
                               kVendorNameProp, kDeviceNameProp,  kConnectionTypeProp};
  for (CFIndex i = 0; i < count; ++i) {
    if (!HasType(keys[static_cast<size_t>(i)], CFStringGetTypeID())) return false;
  }
  for (CFStringRef name : names) {
    CFTypeRef value = CFDictionaryGetValue(properties, name);
    if (value && !HasType(value, CFStringGetTypeID())) return false;
  }
  CFTypeRef params = CFDictionaryGetValue(properties, kParamsProp);
  return !params || HasType(params, CFDictionaryGetTypeID());
}

}  // namespace

CFDataRef ADMServiceInfoImp::dataRepresentation() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  CFDataRef data = CFPropertyListCreateData(nullptr, _container, kCFPropertyListBinaryFormat_v1_0, 0, nullptr);
  if (data && CFDataGetLength(data) == 0) {
    TRVCFOwner<CFDataRef> empty(data);  // nothing to hand out
    return nullptr;
  }
  return data;
}

bool ADMServiceInfoImp::initWithData(CFDataRef data) {
  if (!data) return false;
  if (CFDataGetLength(data) > kMaxServiceInfoBytes) {
    DataLog(CFSTR("ServiceInfo: serialised service info of %@ bytes is too large to read."),
            TRVCFOwner<CFStringRef>(
                CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%ld"), static_cast<long>(CFDataGetLength(data))))
                .get());
    return false;
  }
  TRVCFOwner<CFPropertyListRef> object(
      CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
  if (!object) {
    DataLog(CFSTR("ServiceInfo: serialised service info cannot be read."));
    return false;
  }
  if (CFGetTypeID(object) != CFDictionaryGetTypeID()) return true;  // no dictionary: no properties
  CFDictionaryRef properties = static_cast<CFDictionaryRef>(object.get());
  if (!WellTyped(properties)) {
    DataLog(CFSTR("ServiceInfo: serialised service info has properties of the wrong kind."));
    return false;
  }
  TRVCFOwner<CFStringRef> uri;
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    _container.reset(CFDictionaryCreateMutableCopy(nullptr, 0, properties));
    uri = TRVCFOwner<CFStringRef>::Retained(static_cast<CFStringRef>(CFDictionaryGetValue(_container, kURIProp)));
  }
  if (!uri) return true;
  // Names and parameters the URI carries win over the stored ones.
  ObjectOwner<ADMServiceURIParser> parser(new ADMServiceURIParser(uri));
  uri.reset();
  TRVCFOwner<CFDictionaryRef> components(parser->parse() ? parser->copyComponents() : nullptr);
  parser.reset();
  if (components) {
    auto text = [&](CFStringRef key) {
      CFTypeRef value = CFDictionaryGetValue(components, key);
      return HasType(value, CFStringGetTypeID()) ? static_cast<CFStringRef>(value) : nullptr;
    };
    setModelName(text(kModelNameProp));
    setVendorName(text(kVendorNameProp));
    CFTypeRef params = CFDictionaryGetValue(components, kParamsProp);
    if (HasType(params, CFDictionaryGetTypeID())) setConnectionParams(static_cast<CFDictionaryRef>(params));
    setDeviceName(text(kDeviceNameProp));
  }
  return true;
}
