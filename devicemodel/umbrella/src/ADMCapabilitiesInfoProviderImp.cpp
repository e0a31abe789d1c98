// The capabilities provider: supplies by region from the model database,
// the region and the installed supplies from the printer.
#include <Core/DMModelInfo.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMServiceResolver.h>
#include <TRVDeviceModel/DMCapabilitiesInfoProviderImp.h>
#include <TRVDeviceModel/DMCoreFactory.h>
#include <TRVDeviceModel/DMStatusServices.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

namespace {

bool IsText(CFTypeRef value, CFStringRef text) {
  return value && CFGetTypeID(value) == CFStringGetTypeID() && CFEqual(value, text);
}

ADMInfo* NewChild(ADMInfo* node, CFStringRef name) { return node ? node->newInfoNamed(name) : nullptr; }

// A property of a node: an XML attribute, or in a property-list model info
// (which has no attributes) the string entry of that name. Not retained:
// the value lives as long as the node's tree.
CFTypeRef Property(ADMInfo* node, CFStringRef key) {
  // A node that is not a property-list element goes by its attributes, and a NULL node has none. A
  // property-list node other than a dictionary has no properties.
  auto* plist = dynamic_cast<ADMPlistInfoElement*>(node);
  if (!plist) {
    CFDictionaryRef properties = node ? node->properties() : nullptr;
    return properties ? CFDictionaryGetValue(properties, key) : nullptr;
  }
  if (plist->kind() != ADMPlistInfoElement::kDictionary) return nullptr;
  CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist->value()), key);
  return value && CFGetTypeID(value) == CFStringGetTypeID() ? value : nullptr;
}

// The children named `name`: in a property-list model info an array entry
// of that name holds them one per item.
std::vector<ADMInfo*> CopyChildren(ADMInfo* node, CFStringRef name) {
  // The caller owns the nodes given. A lone entry that is not an array comes back as a list of
  // one, its reference passed on by take().
  ObjectOwner<ADMInfo> child(NewChild(node, name));
  auto* plist = dynamic_cast<ADMPlistInfoElement*>(child.get());
  if (plist && plist->kind() == ADMPlistInfoElement::kArray) return plist->copyAllInfos();
  if (!child) return {};
  return {child.take()};
}

// The first child named `name` whose `property` is `value` (new), or NULL.
ADMInfo* NewChild(ADMInfo* node, CFStringRef name, CFStringRef value, CFStringRef property) {
  if (!node || !value) return nullptr;
  // The tree's own search serves XML; property-list children have no attributes, so they are
  // compared here one by one.
  if (!dynamic_cast<ADMPlistInfoElement*>(node)) return node->newInfoNamedWithPropertyValue(name, value, property);
  ADMInfo* found = nullptr;
  for (auto& child : AdoptAll(CopyChildren(node, name))) {
    // The first match is taken out of its owner; the others, later matches included, are released
    // with the list.
    if (!found && IsText(Property(child, property), value)) found = child.take();
  }
  return found;
}

// The status service of the device for a protocol, from the hub's status
// factory (a new object), or NULL.
objc::Object* NewStatusService(objc::Protocol const* protocol, ADMServiceInfo* service) {
  // Without a status factory there is no service: deviceRegionCode then ends at -1, and
  // copySuppliesPlatformCode turns to the model's list.
  ObjectOwner<ADMFunctionalFactory> factory(ADMCoreFactory::newStatusFactory());
  return factory ? factory->newInterfaceForProtocol(protocol, service) : nullptr;
}

// The text "2" gives 2, but a text that does not start with a number gives 0, not the caller's
// fallback.
int IntegerOf(CFTypeRef value, int none) {
  if (!value) return none;
  if (CFGetTypeID(value) == CFStringGetTypeID())
    return static_cast<int>(CFStringGetIntValue(static_cast<CFStringRef>(value)));
  int number = none;
  // CFNumberGetValue answers false when the value does not fit an int exactly, such as 2.5; the
  // fallback is then given instead of a rounded number.
  if (CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberIntType, &number)) {
    return none;
  }
  return number;
}

}  // namespace

ADMCapabilitiesInfoProviderImp::ADMCapabilitiesInfoProviderImp(ADMServiceInfo* service)
    : _serviceInfo(ObjectOwner<ADMServiceInfo>::Retained(service)) {}

ADMCapabilitiesInfoProviderImp::~ADMCapabilitiesInfoProviderImp() = default;

CFDictionaryRef ADMCapabilitiesInfoProviderImp::parameters() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _parameters;
}

void ADMCapabilitiesInfoProviderImp::setParameters(CFDictionaryRef parameters) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // Equal parameters leave the held dictionary in place, so a pointer that parameters() gave out
  // before stays good.
  if (parameters == _parameters || (parameters && _parameters && CFEqual(parameters, _parameters))) return;
  _parameters.reset(parameters ? CFDictionaryCreateCopy(nullptr, parameters) : nullptr);
}

CFDictionaryRef ADMCapabilitiesInfoProviderImp::copyLastError() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  TRVCFOwner<CFNumberRef> code(CFNumberCreate(nullptr, kCFNumberIntType, &_lastError));
  void const* keys[] = {kDMErrorCode};
  void const* values[] = {code.get()};
  return CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

void ADMCapabilitiesInfoProviderImp::setLastError(int code) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _lastError = code;
}

ADMInfo* ADMCapabilitiesInfoProviderImp::capabilitiesInfo() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (!_capabilitiesSought) {
    // Set before the search, so that a model without the section is not searched again: the NULL
    // result is final for this object.
    _capabilitiesSought = true;
    ADMModelInfoImp* model = _serviceInfo->modelInfo();
    ObjectOwner<ADMInfo> root(model ? model->newInfoFromTable(kDMFTableName) : nullptr);
    ObjectOwner<ADMInfo> information(NewChild(root, kDMInformationKey));
    _capabilitiesInfo.reset(NewChild(information, CFSTR("Capabilities")));
  }
  return _capabilitiesInfo;
}

ADMFunctionalInfo* ADMCapabilitiesInfoProviderImp::functionalInfo() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (!_functionalInfoSought) {
    _functionalInfoSought = true;
    ADMModelInfoImp* model = _serviceInfo->modelInfo();
    CFStringRef deviceClass = _serviceInfo->deviceClass();
    TRVCFOwner<CFStringRef> status(
        deviceClass ? CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@.status"), deviceClass) : nullptr);
    _functionalInfo = ObjectOwner<ADMFunctionalInfo>::Retained(
        model && status ? model->functionalInfo(status, _serviceInfo->connectionType()) : nullptr);
  }
  return _functionalInfo;
}

int ADMCapabilitiesInfoProviderImp::deviceRegionCode() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // 0 means not known yet, so a region of 0 is asked for again at the next call, while -1 is held
  // like a real code.
  if (_regionCode == 0) {
    ObjectOwner<objc::Object> made(NewStatusService(ADMDeviceStatus::protocol(), _serviceInfo));
    auto* status = dynamic_cast<ADMDeviceStatus*>(made.get());
    TRVCFOwner<CFTypeRef> code(status ? status->copyRegionCode() : nullptr);
    _regionCode = IntegerOf(code, -1);
  }
  return _regionCode;
}

ADMInfo* ADMCapabilitiesInfoProviderImp::newRegionsInfo() {
  ObjectOwner<ADMInfo> supplies(NewChild(capabilitiesInfo(), CFSTR("SupplyInfo")));
  return NewChild(supplies, CFSTR("Regions"));
}

std::vector<ADMSupplyInfoItem*> ADMCapabilitiesInfoProviderImp::copySupplyInfoForRegion(int region) {
  ObjectOwner<ADMInfo> found;
  {
    ObjectOwner<ADMInfo> regions(newRegionsInfo());
    if (!regions) return {};
    TRVCFOwner<CFStringRef> code(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d"), region));
    found.reset(NewChild(regions, CFSTR("Region"), code, CFSTR("code")));
    if (!found) {
      // The default property holds the code of another Region node, not supplies, so it takes a
      // second search. If that fails too, the list is empty.
      CFTypeRef fallback = Property(regions, CFSTR("default"));
      if (fallback && CFGetTypeID(fallback) == CFStringGetTypeID()) {
        found.reset(NewChild(regions, CFSTR("Region"), static_cast<CFStringRef>(fallback), CFSTR("code")));
      }
    }
  }
  std::vector<ADMSupplyInfoItem*> items;
  if (!found) return items;
  // An XML region's children are its supplies; a property-list region
  // lists them under "Supply".
  const bool plist = dynamic_cast<ADMPlistInfoElement*>(found.get()) != nullptr;
  for (const auto& supply : AdoptAll(plist ? CopyChildren(found, CFSTR("Supply")) : found->copyAllInfos())) {
    // Each item comes with one reference, which passes to the caller. Nodes without a name or
    // selectability are skipped, so the list can be shorter than the region's.
    if (ADMSupplyInfoItemImp* item = ADMSupplyInfoItemImp::newWithInfo(supply)) items.push_back(item);
  }
  return items;
}

std::vector<ADMSupplyInfoItem*> ADMCapabilitiesInfoProviderImp::copySupportedSupplies() {
  setLastError(0);
  if (!ObjectOwner<ADMInfo>(NewChild(capabilitiesInfo(), CFSTR("SupplyInfo")))) {
    setLastError(1);
    return {};
  }
  int region = 0;
  // The temporary owner of the regions node lives to the end of this statement, which keeps the
  // unretained property valid while it is compared.
  const bool regionalized =
      IsText(Property(ObjectOwner<ADMInfo>(newRegionsInfo()), CFSTR("regionalized")), CFSTR("true"));
  if (regionalized) {
    // Only a regionalized model asks the printer. Otherwise region 0 is looked up, which reaches
    // the default region when no node has the code 0. A device that gives no region is error 2 and
    // does not get the default.
    region = deviceRegionCode();
    if (region < 0) {
      setLastError(2);
      return {};
    }
  }
  std::vector<ADMSupplyInfoItem*> items = copySupplyInfoForRegion(region);
  if (items.empty()) setLastError(1);
  return items;
}

CFNumberRef ADMCapabilitiesInfoProviderImp::copySuppliesPlatformCode() {
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    _lastError = 0;
    // A code once found is given again without asking the printer; the caller gets a reference of
    // its own.
    if (_supplyPlatform) return static_cast<CFNumberRef>(CFRetain(_supplyPlatform));
  }
  // The printer is asked outside the lock.
  TRVCFOwner<CFStringRef> selectability;
  {
    ObjectOwner<objc::Object> made(NewStatusService(ADMSuppliesStatus::protocol(), _serviceInfo));
    if (auto* status = dynamic_cast<ADMSuppliesStatus*>(made.get())) {
      TRVCFOwner<CFArrayRef> identifiers(status->copySuppliesIdentifiers());
      // An empty array would make the index -1. Of several identifiers the last decides: from 16
      // and 24, the one asked about is 24.
      if (identifiers && CFArrayGetCount(identifiers) > 0) {
        *selectability.out() = status->copySupplySelectabilityForIdentifier(
            CFArrayGetValueAtIndex(identifiers, CFArrayGetCount(identifiers) - 1));
      }
    }
  }
  if (!selectability) {
    // The device told nothing: the last supply of the model's list.
    const auto supplies = AdoptAll(copySupportedSupplies());
    // As with the printer's identifiers, the last one decides. Its selectability is retained
    // because the items are released with the list.
    if (!supplies.empty()) {
      *selectability.out() = static_cast<CFStringRef>(CFRetain(supplies.back()->selectabilityNumber()));
    }
  }
  CFNumberRef code = nullptr;
  if (selectability) {
    // Blanks around the selectability would spoil the match below: " 24" becomes "24".
    TRVCFOwner<CFMutableStringRef> trimmed(CFStringCreateMutableCopy(nullptr, 0, selectability));
    CFStringTrimWhitespace(trimmed);
    ADMFunctionalInfo* status = functionalInfo();
    ObjectOwner<ADMInfo> specific(status ? status->newSpecificInfo() : nullptr);
    ObjectOwner<ADMInfo> map(NewChild(specific, CFSTR("SupplyPlatformMap")));
    // The entry whose number is the selectability holds the platform code as its own value.
    ObjectOwner<ADMInfo> entry(NewChild(map, CFSTR("SupplySelectability"), trimmed, CFSTR("number")));
    code = entry ? entry->copyNumberValue() : nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (!code) {
    // This outcome replaces the error copySupportedSupplies may have set, so even a region not
    // given ends as 1 here.
    _lastError = 1;
    return nullptr;
  }
  // Another thread may have stored a code since the first check; that one is kept. The cache takes
  // a second reference, and the first goes to the caller.
  if (!_supplyPlatform) _supplyPlatform = TRVCFOwner<CFNumberRef>::Retained(code);
  _lastError = 0;
  return code;
}
