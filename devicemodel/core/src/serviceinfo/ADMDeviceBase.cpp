// The base of every device class: what a device ID tells without hardware.
#include <Core/DMDevice.h>

#include <limits>

namespace {

OBJC_REGISTER_CLASS(kADMDeviceBase, {"ADMDeviceBase", nullptr, nullptr, {}, {}});

// The interval to the distant future: in effect no time-out.
constexpr double kNoTimeOut = std::numeric_limits<double>::max();

void Drop(CFTypeRef cf) {
  if (cf) CFRelease(cf);
}

}  // namespace

ADMDeviceBase::~ADMDeviceBase() {
  if (_modelInfo) _modelInfo->release();
  Drop(_deviceID);
  Drop(_name);
  Drop(_vendor);
  Drop(_model);
  Drop(_serialNumber);
}

bool ADMDeviceBase::isReachable() {
  CFStringRef id = newRetrievedDeviceIDWithTimeout(kNoTimeOut);
  Drop(id);
  return id != nullptr;
}

CFStringRef ADMDeviceBase::cachedDeviceID() {
  if (!_deviceID) _deviceID = newRetrievedDeviceIDWithTimeout(kNoTimeOut);
  return _deviceID;
}

CFStringRef ADMDeviceBase::Field(CFStringRef& slot, CFStringRef longKey, CFStringRef shortKey) {
  if (!slot) slot = DeviceIDCreateValueList(cachedDeviceID(), longKey, shortKey);
  return slot;
}

CFStringRef ADMDeviceBase::vendor() { return Field(_vendor, CFSTR("MANUFACTURER:"), CFSTR("MFG:")); }
CFStringRef ADMDeviceBase::model() { return Field(_model, CFSTR("MODEL:"), CFSTR("MDL:")); }
CFStringRef ADMDeviceBase::serialNumber() { return Field(_serialNumber, CFSTR("SERN:"), CFSTR("SN:")); }

CFStringRef ADMDeviceBase::name() {
  if (!_name) _name = DeviceIDCreateValueList(cachedDeviceID(), CFSTR("DESCRIPTION:"), CFSTR("DES:"));
  if (!_name && _model) _name = static_cast<CFStringRef>(CFRetain(_model));
  return _name;
}

ADMModelInfoImp* ADMDeviceBase::modelInfo() {
  if (!_modelInfo && _model) _modelInfo = ADMModelInfoManager::newModelInfoWithModelName(_model);
  return _modelInfo;
}

bool ADMDeviceBase::validateVendorName(CFStringRef vendor) {
  return vendor && CFStringCompare(vendor, CFSTR("varnholt"), kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}
