// Model infos over the model database.
#include <Core/DMLog.h>
#include <Core/DMModelDatabase.h>
#include <Core/DMModelInfo.h>

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <ObjectOwner.h>

#include "modeldb/DMInfoProperty.h"
#include "support/DMText.h"

#include <vector>

extern "C" {
// Answers questions about one device model from the info trees of the model database. Roots come
// from newInfoFromTable, which tries a list of file names, caches the first tree that loads and
// hands out an owned reference; the other lookups walk down from such a root. One recursive lock
// guards the caches, because methods that hold it call newInfoFromTable, which takes it again. A
// notification that a table has moved drops that table's cached root. Methods named new or copy
// give the caller a reference, while valueForInfoPathInTable and functionalInfo return pointers
// this object keeps.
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
  // The dictionary may be absent and its value may have another type, so both are checked before
  // the cast to a string.
  CFTypeRef table = info ? CFDictionaryGetValue(info, kDMModelInfoChangedTableKey) : nullptr;
  if (table && CFGetTypeID(table) == CFStringGetTypeID()) {
    static_cast<ADMModelInfoImp*>(observer)->tableLocationDidChange(static_cast<CFStringRef>(table));
  }
}

std::string Joined(CFStringRef a, CFStringRef b) { return dmcore::UTF8(a) + "/" + dmcore::UTF8(b); }

}  // namespace

ADMModelInfoImp::ADMModelInfoImp(CFStringRef modelName)
    : _modelName(modelName ? CFStringCreateCopy(nullptr, modelName) : nullptr) {
  // The center keeps the bare pointer and does not retain it, so the destructor has to remove the
  // observer. The null object argument accepts the notification from any sender.
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), this, TableLocationChanged,
                                  kDMModelInfoTableLocationDidChangeNotification, nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
}

ADMModelInfoImp::~ADMModelInfoImp() {
  // Members are destroyed after this body, so the observer is gone before the lock and the cache
  // that it uses.
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
}

// Cuts a device name down to the form used in candidate file names, ignoring case. "QV 200_BT (2)"
// first loses "QV ", then the cut at " (" leaves "200_BT" and the cut at "_BT" leaves "200". The
// caller owns the result; a null name gives null.
CFStringRef ADMModelInfoImp::copyNormalizedModelName(CFStringRef name) {
  if (!name) return nullptr;
  CFMutableStringRef n = CFStringCreateMutableCopy(nullptr, 0, name);
  CFRange prefix = CFStringFind(n, CFSTR("qv "), kCFCompareCaseInsensitive);
  if (prefix.location != kCFNotFound) CFStringDelete(n, prefix);
  for (CFStringRef cut : {CFSTR(" ("), CFSTR("_BT")}) {
    CFRange at = CFStringFind(n, cut, kCFCompareCaseInsensitive);
    // The length is read again for each cut, since the one before may have shortened the text.
    if (at.location != kCFNotFound) CFStringDelete(n, CFRangeMake(at.location, CFStringGetLength(n) - at.location));
  }
  return n;
}

void ADMModelInfoImp::tableLocationDidChange(CFStringRef table) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  auto found = _modelInfoCache.find(dmcore::UTF8(table));
  if (found == _modelInfoCache.end()) return;
  // Only the cache's reference goes; a caller that still holds the root keeps it. The next
  // newInfoFromTable call for this table searches the files again.
  _modelInfoCache.erase(found);
}

ADMInfo* ADMModelInfoImp::newInfoFromTable(CFStringRef table) {
  // kDMFKey is the key under which the kDMFTableName data is cached and looked up. Passing it
  // directly gives nothing, so that data is reached only through the constant.
  if (!table || CFEqual(table, kDMFKey)) return nullptr;
  const bool own = table == kDMFTableName;  // the constant itself, not an equal text
  CFStringRef key = own ? kDMFKey : table;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  auto cached = _modelInfoCache.find(dmcore::UTF8(key));
  // The cache keeps its own reference; retain() makes the one the caller must release.
  if (cached != _modelInfoCache.end()) return static_cast<ADMInfo*>(cached->second->retain());

  ADMPrivateModelInfoManager* manager = ADMPrivateModelInfoManager::sharedManager();
  TRVCFOwner<CFStringRef> normalized(copyNormalizedModelName(_modelName));
  std::vector<std::string> candidates;
  if (own) {
    // Order decides the result, because the first candidate that loads wins: the model's own file,
    // then its family's, then the default model's.
    if (normalized) candidates.push_back(Joined(kDMModelName, normalized));
    TRVCFOwner<CFStringRef> family(normalized ? manager->copyFamilyNameForModel(normalized) : nullptr);
    if (family) candidates.push_back(Joined(kDMFamilyName, family));
    candidates.push_back(Joined(kDMModelName, kDMDefaultModelName));
  } else {
    // Other tables try the bare names first and then names under kDMModelName. Without a model
    // name only the two defaults remain.
    if (normalized) candidates.push_back(dmcore::UTF8(normalized));
    candidates.push_back(dmcore::UTF8(kDMDefaultModelFile));
    if (normalized) candidates.push_back(Joined(kDMModelName, normalized));
    candidates.push_back(Joined(kDMModelName, kDMDefaultModelName));
  }
  normalized = TRVCFOwner<CFStringRef>();
  for (const std::string& candidate : candidates) {
    TRVCFOwner<CFStringRef> file(dmcore::NewString(candidate));
    ADMModelInfoHandler* handler = file ? manager->modelInfoHandlerForFile(file, key) : nullptr;
    ADMInfo* root = handler ? handler->newInfo() : nullptr;
    // A candidate with no handler, or whose handler yields no tree, only moves the search on to
    // the next.
    if (!root) continue;
    // Retained takes a second reference for the cache, while the one from newInfo passes to the
    // caller.
    _modelInfoCache[dmcore::UTF8(key)] = ObjectOwner<ADMInfo>::Retained(root);
    return root;
  }
  // A miss is not cached, so a later call for the same table runs the whole search again.
  if (DMIsLoggingEnabled())
    DMFLog(CFSTR("errors"), CFSTR("ModelInfo: not found %@ model info for device '%@'"), key, _modelName.get());
  return nullptr;
}

ADMInfo* ADMModelInfoImp::newInfoForPathInTable(CFStringRef path, CFStringRef table) {
  // The owner releases the root on return; the caller receives only the node found below it.
  ObjectOwner<ADMInfo> root(newInfoFromTable(table));
  return root ? root->newInfoForPath(path) : nullptr;
}

CFStringRef ADMModelInfoImp::copyInformation(CFStringRef key) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (!_informationRead) {
    // Set before the load, so a failed read is not repeated and later calls simply return null.
    _informationRead = true;
    ObjectOwner<ADMInfo> root(newInfoFromTable(kDMFTableName));
    if (root) _information.reset(root->newInfoNamed(kDMInformationKey));
  }
  return _information ? dmcore::CopyChildText(_information, key) : nullptr;
}

CFTypeRef ADMModelInfoImp::valueForInfoPathInTable(CFStringRef path, CFStringRef table) {
  ObjectOwner<ADMInfo> node(newInfoForPathInTable(path, table));
  if (!node) return nullptr;
  CFTypeRef value = node->value();
  if (value) {
    // The node goes now; the value stays with this object.
    std::lock_guard<std::recursive_mutex> guard(_lock);
    if (!_values) _values.reset(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    // The array's retain keeps the value alive once the node is released on return. The caller
    // gets no reference of its own and must not release the value.
    CFArrayAppendValue(_values, value);
  }
  return value;
}

ADMFunctionalInfo* ADMModelInfoImp::functionalInfo(CFStringRef service, CFStringRef connectionType) {
  if (!service || !connectionType) return nullptr;
  ADMFunctionalInfo* made = nullptr;
  {
    // The lock spans both the lookup and the build, so two threads asking for the same pair cannot
    // each build an object. The block ends before the logging below.
    std::lock_guard<std::recursive_mutex> guard(_lock);
    // The keys use the texts as given. Services that differ only in case get separate entries,
    // although both lead to the same lowercased lookup.
    const std::string serviceKey = dmcore::UTF8(service), typeKey = dmcore::UTF8(connectionType);
    auto known = _functionalInfoCache.find(serviceKey);
    if (known != _functionalInfoCache.end()) {
      auto entry = known->second.find(typeKey);
      if (entry != known->second.end()) return entry->second;
    }
    TRVCFOwner<CFArrayRef> parts(CFStringCreateArrayBySeparatingStrings(nullptr, service, CFSTR(".")));
    const CFIndex count = parts ? CFArrayGetCount(parts) : 0;
    // Only the last two parts count: "a.b.Printer.Raster" gives the class "printer" and the
    // interface "raster". A service without a dot has one part and finds nothing.
    if (count >= 2) {
      TRVCFOwner<CFMutableStringRef> deviceClass(
          CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts, count - 2))));
      TRVCFOwner<CFMutableStringRef> interface(
          CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts, count - 1))));
      CFStringLowercase(deviceClass, nullptr);
      CFStringLowercase(interface, nullptr);
      ObjectOwner<ADMInfo> root(newInfoFromTable(kDMFTableName));
      ObjectOwner<ADMInfo> classNode(dmcore::NewChild(root, kDMDeviceClassKey, kDMName, deviceClass));
      ObjectOwner<ADMInfo> interfaceNode(dmcore::NewChild(classNode, kDMFunctionalInterface, kDMName, interface));
      made = ADMFunctionalInfo::newWithInfo(interfaceNode, connectionType);
    }
    // The cache owns the object and callers borrow it. A failure is not stored, so the next call
    // tries again.
    if (made) _functionalInfoCache[serviceKey][typeKey].reset(made);
  }
  if (!made && DMIsLoggingEnabled()) {
    DMFLog(CFSTR("debug"),
           CFSTR("ModelInfo: the model info file of device '%@' doesn't contain the functional info '%@' for '%@' "
                 "connection"),
           _modelName.get(), service, connectionType);
  }
  return made;
}

CFArrayRef ADMModelInfoImp::copyAvailableFunctionalInterfacesForServiceName(CFStringRef deviceClass) {
  TRVCFOwner<CFMutableArrayRef> names(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  if (deviceClass) {
    TRVCFOwner<CFMutableStringRef> lower(CFStringCreateMutableCopy(nullptr, 0, deviceClass));
    CFStringLowercase(lower, nullptr);
    ObjectOwner<ADMInfo> root(newInfoFromTable(kDMFTableName));
    ObjectOwner<ADMInfo> classNode(dmcore::NewChild(root, kDMDeviceClassKey, kDMName, lower));
    // The count covers the children of the class as a whole, so it serves as an upper bound for
    // the interface index. Entries that yield no name are skipped below.
    const CFIndex count = classNode ? static_cast<CFIndex>(classNode->count()) : 0;
    for (CFIndex i = 0; i < count; ++i) {
      ObjectOwner<ADMInfo> interface(classNode->newInfoNamedAtIndex(kDMFunctionalInterface, i));
      TRVCFOwner<CFStringRef> name(dmcore::CopyProperty(interface, kDMName));
      // A property list names one interface per class, whatever the index.
      if (name && !CFArrayContainsValue(names, CFRangeMake(0, CFArrayGetCount(names)), name)) {
        CFArrayAppendValue(names, name);
      }
    }
  }
  if (CFArrayGetCount(names) > 0) return names.release();  // a Copy function: the caller owns the list
  names = TRVCFOwner<CFMutableArrayRef>();
  if (DMIsLoggingEnabled()) {
    DMFLog(
        CFSTR("debug"),
        CFSTR("ModelInfo: the model info file of device '%@' doesn't contain functional interfaces for '%@' service"),
        _modelName.get(), deviceClass);
  }
  return nullptr;
}

CFArrayRef ADMModelInfoImp::copyAvailableProtocolsForFunctionalInterface(CFStringRef interface) {
  TRVCFOwner<CFMutableArrayRef> names(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  ObjectOwner<ADMInfo> root(interface ? newInfoFromTable(kDMFTableName) : nullptr);
  if (root) {
    TRVCFOwner<CFMutableStringRef> lower(CFStringCreateMutableCopy(nullptr, 0, interface));
    CFStringLowercase(lower, nullptr);
    // AdoptAll takes over the references from copyAllInfos, so the children are released after the
    // loop. The search goes through every device class, and a protocol listed under two of them
    // appears twice in the result.
    for (const auto& child : AdoptAll(root->copyAllInfos())) {
      // Children may have no name, and CFEqual does not accept null.
      if (child->name() && CFEqual(child->name(), kDMDeviceClassKey)) {
        ObjectOwner<ADMInfo> interfaceNode(dmcore::NewChild(child, kDMFunctionalInterface, kDMName, lower));
        ObjectOwner<ADMInfo> services(interfaceNode ? interfaceNode->newInfoNamed(kDMServiceListKey) : nullptr);
        for (const auto& service : AdoptAll(services ? services->copyAllInfos() : std::vector<ADMInfo*>())) {
          TRVCFOwner<CFStringRef> name(dmcore::CopyProperty(service, kDMName));
          if (name) CFArrayAppendValue(names, name);
        }
      }
    }
  }
  root.reset();
  if (CFArrayGetCount(names) > 0) return names.release();  // a Copy function: the caller owns the list
  names = TRVCFOwner<CFMutableArrayRef>();
  if (DMIsLoggingEnabled()) {
    DMFLog(CFSTR("debug"),
           CFSTR("ModelInfo: the functional interface '%@' of device '%@' doesn't contain available protocols"),
           interface, _modelName.get());
  }
  return nullptr;
}

ADMModelInfoImp* ADMModelInfoManager::newModelInfoWithModelName(CFStringRef name) { return new ADMModelInfoImp(name); }

bool ADMModelInfoManager::registerTable(CFStringRef table, CFStringRef location) {
  return ADMPrivateModelInfoManager::sharedManager()->registerTable(table, location);
}
