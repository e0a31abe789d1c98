// Model infos over the model database.
#include <Core/DMLog.h>
#include <Core/DMModelDatabase.h>
#include <Core/DMModelInfo.h>

#include <CoreFoundation/CFNotificationCenter.h>

#include "modeldb/DMInfoProperty.h"
#include "support/DMText.h"

#include <vector>

extern "C" {
const CFStringRef kDMFTableName = CFSTR("DMFPrivate");
const CFStringRef kDMInformationKey = CFSTR("Information");
const CFStringRef kDMModelIdKey = CFSTR("ModelId");
const CFStringRef kDMModelCodeNameKey = CFSTR("ModelCodeName");
const CFStringRef kDMUtilitySignatureKey = CFSTR("UtilitySignature");
const CFStringRef kDMUtilityNameKey = CFSTR("UtilityName");
const CFStringRef kDMPathToIconKey = CFSTR("IconPath");
const CFStringRef kDMFamilyKey = CFSTR("Family");
const CFStringRef kDMVendorNameKey = CFSTR("VendorName");
}

namespace {

OBJC_REGISTER_CLASS(kADMModelInfoImp, {"ADMModelInfoImp", nullptr, nullptr, {}, {}});

void TableLocationChanged(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef info) {
  CFTypeRef table = info ? CFDictionaryGetValue(info, kDMModelInfoChangedTableKey) : nullptr;
  if (table && CFGetTypeID(table) == CFStringGetTypeID()) {
    static_cast<ADMModelInfoImp*>(observer)->tableLocationDidChange(static_cast<CFStringRef>(table));
  }
}

std::string Joined(CFStringRef a, CFStringRef b) { return dmcore::UTF8(a) + "/" + dmcore::UTF8(b); }

}  // namespace

ADMModelInfoImp::ADMModelInfoImp(CFStringRef modelName)
    : _modelName(modelName ? CFStringCreateCopy(nullptr, modelName) : nullptr) {
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), this, TableLocationChanged,
                                  kDMModelInfoTableLocationDidChangeNotification, nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
}

ADMModelInfoImp::~ADMModelInfoImp() {
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
  for (auto& entry : _modelInfoCache) entry.second->release();
  for (auto& service : _functionalInfoCache) {
    for (auto& entry : service.second) entry.second->release();
  }
  if (_values) CFRelease(_values);
  if (_information) _information->release();
  if (_modelName) CFRelease(_modelName);
}

CFStringRef ADMModelInfoImp::copyNormalizedModelName(CFStringRef name) {
  if (!name) return nullptr;
  CFMutableStringRef n = CFStringCreateMutableCopy(nullptr, 0, name);
  CFRange prefix = CFStringFind(n, CFSTR("qv "), kCFCompareCaseInsensitive);
  if (prefix.location != kCFNotFound) CFStringDelete(n, prefix);
  for (CFStringRef cut : {CFSTR(" ("), CFSTR("_BT")}) {
    CFRange at = CFStringFind(n, cut, kCFCompareCaseInsensitive);
    if (at.location != kCFNotFound) CFStringDelete(n, CFRangeMake(at.location, CFStringGetLength(n) - at.location));
  }
  return n;
}

void ADMModelInfoImp::tableLocationDidChange(CFStringRef table) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  auto found = _modelInfoCache.find(dmcore::UTF8(table));
  if (found == _modelInfoCache.end()) return;
  found->second->release();
  _modelInfoCache.erase(found);
}

ADMInfo* ADMModelInfoImp::newInfoFromTable(CFStringRef table) {
  if (!table || CFEqual(table, kDMFKey)) return nullptr;
  const bool own = table == kDMFTableName;  // the constant itself, not an equal text
  CFStringRef key = own ? kDMFKey : table;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  auto cached = _modelInfoCache.find(dmcore::UTF8(key));
  if (cached != _modelInfoCache.end()) return static_cast<ADMInfo*>(cached->second->retain());

  ADMPrivateModelInfoManager* manager = ADMPrivateModelInfoManager::sharedManager();
  CFStringRef normalized = copyNormalizedModelName(_modelName);
  std::vector<std::string> candidates;
  if (own) {
    if (normalized) candidates.push_back(Joined(kDMModelName, normalized));
    CFStringRef family = normalized ? manager->copyFamilyNameForModel(normalized) : nullptr;
    if (family) {
      candidates.push_back(Joined(kDMFamilyName, family));
      CFRelease(family);
    }
    candidates.push_back(Joined(kDMModelName, kDMDefaultModelName));
  } else {
    if (normalized) candidates.push_back(dmcore::UTF8(normalized));
    candidates.push_back(dmcore::UTF8(kDMDefaultModelFile));
    if (normalized) candidates.push_back(Joined(kDMModelName, normalized));
    candidates.push_back(Joined(kDMModelName, kDMDefaultModelName));
  }
  if (normalized) CFRelease(normalized);
  for (const std::string& candidate : candidates) {
    CFStringRef file = dmcore::NewString(candidate);
    ADMModelInfoHandler* handler = file ? manager->modelInfoHandlerForFile(file, key) : nullptr;
    if (file) CFRelease(file);
    ADMInfo* root = handler ? handler->newInfo() : nullptr;
    if (!root) continue;
    _modelInfoCache[dmcore::UTF8(key)] = static_cast<ADMInfo*>(root->retain());
    return root;
  }
  if (DMIsLoggingEnabled()) DMFLog(CFSTR("errors"), CFSTR("ModelInfo: not found %@ model info for device '%@'"), key, _modelName);
  return nullptr;
}

ADMInfo* ADMModelInfoImp::newInfoForPathInTable(CFStringRef path, CFStringRef table) {
  ADMInfo* root = newInfoFromTable(table);
  if (!root) return nullptr;
  ADMInfo* node = root->newInfoForPath(path);
  root->release();
  return node;
}

CFStringRef ADMModelInfoImp::copyInformation(CFStringRef key) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (!_informationRead) {
    _informationRead = true;
    ADMInfo* root = newInfoFromTable(kDMFTableName);
    if (root) {
      _information = root->newInfoNamed(kDMInformationKey);
      root->release();
    }
  }
  if (!_information) return nullptr;
  ADMInfo* leaf = _information->newInfoNamed(key);
  CFStringRef text = leaf ? leaf->copyStringValue() : nullptr;
  if (leaf) leaf->release();
  return text;
}

CFTypeRef ADMModelInfoImp::valueForInfoPathInTable(CFStringRef path, CFStringRef table) {
  ADMInfo* node = newInfoForPathInTable(path, table);
  if (!node) return nullptr;
  CFTypeRef value = node->value();
  if (value) {
    // The node goes now; the value stays with this object.
    std::lock_guard<std::recursive_mutex> guard(_lock);
    if (!_values) _values = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(_values, value);
  }
  node->release();
  return value;
}

ADMFunctionalInfo* ADMModelInfoImp::functionalInfo(CFStringRef service, CFStringRef connectionType) {
  if (!service || !connectionType) return nullptr;
  ADMFunctionalInfo* made = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    const std::string serviceKey = dmcore::UTF8(service), typeKey = dmcore::UTF8(connectionType);
    auto known = _functionalInfoCache.find(serviceKey);
    if (known != _functionalInfoCache.end()) {
      auto entry = known->second.find(typeKey);
      if (entry != known->second.end()) return entry->second;
    }
    CFArrayRef parts = CFStringCreateArrayBySeparatingStrings(nullptr, service, CFSTR("."));
    const CFIndex count = parts ? CFArrayGetCount(parts) : 0;
    if (count >= 2) {
      CFMutableStringRef deviceClass =
          CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts, count - 2)));
      CFMutableStringRef interface =
          CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts, count - 1)));
      CFStringLowercase(deviceClass, nullptr);
      CFStringLowercase(interface, nullptr);
      ADMInfo* root = newInfoFromTable(kDMFTableName);
      ADMInfo* classNode = dmcore::NewChild(root, kDMDeviceClassKey, kDMName, deviceClass);
      ADMInfo* interfaceNode = dmcore::NewChild(classNode, kDMFunctionalInterface, kDMName, interface);
      made = ADMFunctionalInfo::newWithInfo(interfaceNode, connectionType);
      for (ADMInfo* n : {root, classNode, interfaceNode}) {
        if (n) n->release();
      }
      CFRelease(deviceClass);
      CFRelease(interface);
    }
    if (parts) CFRelease(parts);
    if (made) _functionalInfoCache[serviceKey][typeKey] = made;
  }
  if (!made && DMIsLoggingEnabled()) {
    DMFLog(CFSTR("debug"),
           CFSTR("ModelInfo: the model info file of device '%@' doesn't contain the functional info '%@' for '%@' "
                 "connection"),
           _modelName, service, connectionType);
  }
  return made;
}

CFArrayRef ADMModelInfoImp::copyAvailableFunctionalInterfacesForServiceName(CFStringRef deviceClass) {
  CFMutableArrayRef names = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  if (deviceClass) {
    CFMutableStringRef lower = CFStringCreateMutableCopy(nullptr, 0, deviceClass);
    CFStringLowercase(lower, nullptr);
    ADMInfo* root = newInfoFromTable(kDMFTableName);
    ADMInfo* classNode = dmcore::NewChild(root, kDMDeviceClassKey, kDMName, lower);
    const CFIndex count = classNode ? static_cast<CFIndex>(classNode->count()) : 0;
    for (CFIndex i = 0; i < count; ++i) {
      ADMInfo* interface = classNode->newInfoNamedAtIndex(kDMFunctionalInterface, i);
      CFStringRef name = dmcore::CopyProperty(interface, kDMName);
      // A property list names one interface per class, whatever the index.
      if (name && !CFArrayContainsValue(names, CFRangeMake(0, CFArrayGetCount(names)), name)) {
        CFArrayAppendValue(names, name);
      }
      if (name) CFRelease(name);
      if (interface) interface->release();
    }
    if (root) root->release();
    if (classNode) classNode->release();
    CFRelease(lower);
  }
  if (CFArrayGetCount(names) > 0) return names;
  CFRelease(names);
  if (DMIsLoggingEnabled()) {
    DMFLog(CFSTR("debug"),
           CFSTR("ModelInfo: the model info file of device '%@' doesn't contain functional interfaces for '%@' service"),
           _modelName, deviceClass);
  }
  return nullptr;
}

CFArrayRef ADMModelInfoImp::copyAvailableProtocolsForFunctionalInterface(CFStringRef interface) {
  CFMutableArrayRef names = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  ADMInfo* root = interface ? newInfoFromTable(kDMFTableName) : nullptr;
  if (root) {
    CFMutableStringRef lower = CFStringCreateMutableCopy(nullptr, 0, interface);
    CFStringLowercase(lower, nullptr);
    for (ADMInfo* child : root->copyAllInfos()) {
      if (child->name() && CFEqual(child->name(), kDMDeviceClassKey)) {
        ADMInfo* interfaceNode = dmcore::NewChild(child, kDMFunctionalInterface, kDMName, lower);
        ADMInfo* services = interfaceNode ? interfaceNode->newInfoNamed(kDMServiceListKey) : nullptr;
        for (ADMInfo* service : services ? services->copyAllInfos() : std::vector<ADMInfo*>()) {
          CFStringRef name = dmcore::CopyProperty(service, kDMName);
          if (name) {
            CFArrayAppendValue(names, name);
            CFRelease(name);
          }
          service->release();
        }
        if (services) services->release();
        if (interfaceNode) interfaceNode->release();
      }
      child->release();
    }
    CFRelease(lower);
    root->release();
  }
  if (CFArrayGetCount(names) > 0) return names;
  CFRelease(names);
  if (DMIsLoggingEnabled()) {
    DMFLog(CFSTR("debug"), CFSTR("ModelInfo: the functional interface '%@' of device '%@' doesn't contain available protocols"),
           interface, _modelName);
  }
  return nullptr;
}

ADMModelInfoImp* ADMModelInfoManager::newModelInfoWithModelName(CFStringRef name) { return new ADMModelInfoImp(name); }

bool ADMModelInfoManager::registerTable(CFStringRef table, CFStringRef location) {
  return ADMPrivateModelInfoManager::sharedManager()->registerTable(table, location);
}
