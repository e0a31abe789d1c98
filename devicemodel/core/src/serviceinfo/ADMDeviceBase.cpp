// The base of every device class: what a device ID tells without hardware.
#include <Core/DMDevice.h>

#include <Core/DMServiceURI.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <limits>

namespace {

// Reads vendor, model, serial number and description out of the device ID string that
// newRetrievedDeviceIDWithTimeout() fetches. The getters fill their slots on first use and hand
// out borrowed strings, so a cached ID is not fetched again. newParametersFromDeviceID() gathers
// the values into a new dictionary that uses the same keys as a service info's properties.
OBJC_REGISTER_CLASS(kADMDeviceBase, {"ADMDeviceBase", nullptr, nullptr, {}, {}});

// The interval to the distant future: in effect no time-out.
constexpr double kNoTimeOut = std::numeric_limits<double>::max();

}  // namespace

ADMDeviceBase::~ADMDeviceBase() = default;

bool ADMDeviceBase::isReachable() {
  // Fetches afresh instead of asking cachedDeviceID(): an ID cached earlier would say nothing
  // about the device now.
  TRVCFOwner<CFStringRef> id(newRetrievedDeviceIDWithTimeout(kNoTimeOut));
  return id.get() != nullptr;
}

CFStringRef ADMDeviceBase::cachedDeviceID() {
  if (!_deviceID) _deviceID.reset(newRetrievedDeviceIDWithTimeout(kNoTimeOut));
  return _deviceID;
}

CFStringRef ADMDeviceBase::Field(TRVCFOwner<CFStringRef>& slot, CFStringRef longKey, CFStringRef shortKey) {
  // Only a found value is kept; a missing field is searched for again at each call.
  if (!slot) slot.reset(DeviceIDCreateValueList(cachedDeviceID(), longKey, shortKey));
  return slot;
}

CFStringRef ADMDeviceBase::vendor() { return Field(_vendor, CFSTR("MANUFACTURER:"), CFSTR("MFG:")); }
CFStringRef ADMDeviceBase::model() { return Field(_model, CFSTR("MODEL:"), CFSTR("MDL:")); }
CFStringRef ADMDeviceBase::serialNumber() { return Field(_serialNumber, CFSTR("SERN:"), CFSTR("SN:")); }

CFStringRef ADMDeviceBase::name() {
  if (!_name) _name.reset(DeviceIDCreateValueList(cachedDeviceID(), CFSTR("DESCRIPTION:"), CFSTR("DES:")));
  // This reads the slot, not model(), so the fallback needs an earlier model() call, such as the
  // one newParametersFromDeviceID() makes before name().
  if (!_name) _name = TRVCFOwner<CFStringRef>::Retained(_model);
  return _name;
}

ADMModelInfoImp* ADMDeviceBase::modelInfo() {
  if (!_modelInfo && _model) _modelInfo.reset(ADMModelInfoManager::newModelInfoWithModelName(_model));
  return _modelInfo;
}

bool ADMDeviceBase::validateVendorName(CFStringRef vendor) {
  return vendor && CFStringCompare(vendor, CFSTR("varnholt"), kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

CFDictionaryRef ADMDeviceBase::newParametersFromDeviceID(CFArrayRef asked) {
  CFMutableDictionaryRef spec =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (vendor()) CFDictionarySetValue(spec, kVendorNameProp, vendor());
  if (model()) CFDictionarySetValue(spec, kModelNameProp, model());
  // Vendor and model go in whenever they are known, name and serial number only if asked for; a
  // null list asks for neither.
  auto wanted = [&](CFStringRef key) {
    return asked && CFArrayContainsValue(asked, CFRangeMake(0, CFArrayGetCount(asked)), key);
  };
  if (wanted(kDeviceNameProp) && name()) CFDictionarySetValue(spec, kDeviceNameProp, name());
  // The serial number goes one level down, into the connection parameters, not beside the names.
  // The caller owns the finished dictionary.
  if (wanted(kSerialNumberParam) && serialNumber()) {
    const void* key = kSerialNumberParam;
    const void* value = serialNumber();
    TRVCFOwner<CFDictionaryRef> params(
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(spec, kParamsProp, params);
  }
  return spec;
}
