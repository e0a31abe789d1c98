// The capabilities provider's front, the status services' protocols and
// the supply items.
#include <TRVDeviceModel/DMCapabilitiesInfoProviderImp.h>
#include <TRVDeviceModel/DMStatusServices.h>

#include "DMUnrecognized.h"

#include <utility>

namespace {

// ADMSupplyInfoItemImp::newWithInfo looks this name up to find the framework's bundle, so the two
// must stay the same.
OBJC_REGISTER_CLASS(kADMCapabilitiesInfoProvider, {"ADMCapabilitiesInfoProvider", nullptr, nullptr, {}, {}});

// An XML attribute, or the string entry of a property-list node (a model
// info in that format has no attributes).
CFStringRef CopyProperty(ADMInfo* node, CFStringRef key) {
  // Gives a new copy the caller releases, or NULL for a missing node, a missing key or a value
  // that is not a string. The dynamic_cast of a NULL node is NULL too, so the node needs no
  // further test.
  CFDictionaryRef properties = node ? node->properties() : nullptr;
  CFTypeRef value = properties ? CFDictionaryGetValue(properties, key) : nullptr;
  auto* plist = dynamic_cast<ADMPlistInfoElement*>(node);
  // For a dictionary node its own entry replaces whatever the attributes gave, even when that
  // entry is missing.
  if (plist && plist->kind() == ADMPlistInfoElement::kDictionary) {
    value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist->value()), key);
  }
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return nullptr;
  return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(value));
}

}  // namespace

objc::Protocol const* ADMDeviceStatus::protocol() {
  // Registered at the first call and held in the static, so later calls give the same pointer.
  static objc::Protocol const* protocol = objc::objc_registerProtocol("ADMDeviceStatus", {});
  return protocol;
}

objc::Protocol const* ADMSuppliesStatus::protocol() {
  static objc::Protocol const* protocol = objc::objc_registerProtocol("ADMSuppliesStatus", {});
  return protocol;
}

ADMCapabilitiesInfoProvider* ADMCapabilitiesInfoProvider::newWithServiceInfo(ADMServiceInfo* service) {
  // The implementation uses its service without a test, so a NULL service must stop here.
  return service ? new ADMCapabilitiesInfoProviderImp(service) : nullptr;
}

std::vector<ADMSupplyInfoItem*> ADMCapabilitiesInfoProvider::copySupportedSupplies() {
  // There is no return statement because RaiseUnrecognized does not come back; if it did, the
  // function would end without a value, which is undefined.
  dmumbrella::RaiseUnrecognized("ADMCapabilitiesInfoProvider", "supportedSupplies");
}
CFNumberRef ADMCapabilitiesInfoProvider::copySuppliesPlatformCode() {
  dmumbrella::RaiseUnrecognized("ADMCapabilitiesInfoProvider", "suppliesPlatformCode");
}
ADMServiceInfo* ADMCapabilitiesInfoProvider::serviceInfo() {
  dmumbrella::RaiseUnrecognized("ADMCapabilitiesInfoProvider", "serviceInfo");
}
CFDictionaryRef ADMCapabilitiesInfoProvider::parameters() {
  dmumbrella::RaiseUnrecognized("ADMCapabilitiesInfoProvider", "parameters");
}
void ADMCapabilitiesInfoProvider::setParameters(CFDictionaryRef) {
  dmumbrella::RaiseUnrecognized("ADMCapabilitiesInfoProvider", "setParameters:");
}
bool ADMCapabilitiesInfoProvider::isAvailable() {
  dmumbrella::RaiseUnrecognized("ADMCapabilitiesInfoProvider", "isAvailable");
}
CFDictionaryRef ADMCapabilitiesInfoProvider::copyLastError() {
  dmumbrella::RaiseUnrecognized("ADMCapabilitiesInfoProvider", "lastError");
}

ADMSupplyInfoItemImp::ADMSupplyInfoItemImp(TRVCFOwner<CFStringRef> name, TRVCFOwner<CFStringRef> selectability)
    : _localizedName(std::move(name)), _selectabilityNumber(std::move(selectability)) {}

ADMSupplyInfoItemImp::~ADMSupplyInfoItemImp() = default;

ADMSupplyInfoItemImp* ADMSupplyInfoItemImp::newWithInfo(ADMInfo* supply) {
  TRVCFOwner<CFStringRef> name(CopyProperty(supply, CFSTR("name")));
  TRVCFOwner<CFStringRef> selectability(CopyProperty(supply, CFSTR("selectabilityNumber")));
  // An incomplete node yields no item, and copySupplyInfoForRegion leaves it out of its list.
  if (!name || !selectability) return nullptr;
  // An empty default: a name the strings do not translate stays itself.
  CFBundleRef framework = objc::objc_bundleForClass(objc::objc_getClass("ADMCapabilitiesInfoProvider"));
  // Only the name is translated. The selectability stays as the model gives it, since
  // copySuppliesPlatformCode looks it up in the platform map.
  TRVCFOwner<CFStringRef> shown(CFBundleCopyLocalizedString(framework, name, CFSTR(""), CFSTR("Capabilities")));
  if (!shown) return nullptr;
  return new ADMSupplyInfoItemImp(std::move(shown), std::move(selectability));
}
