// Model infos over the model database.
#include <Core/DMLog.h>
#include <Core/DMModelDatabase.h>
#include <Core/DMModelInfo.h>

#include <CoreFoundation/CFNotificationCenter.h>

#include "DMText.h"

#include <vector>

extern "C" {
// Finds the info trees of one device model in the tables of the model database. Path queries and
// the information texts all go through newInfoFromTable, which tries candidate files in a fixed
// order and caches the root it finds under the table's key. A notification that a table has moved
// drops that table's cached root, so the next query searches again. The lock is recursive because
// copyInformation holds it while calling newInfoFromTable.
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

// `observer` is the model info given at registration. A notice without a table name of string type
// is ignored.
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
  // The notification center holds a plain pointer to this object, so it is removed before the
  // members it would use are released.
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
  for (auto& entry : _modelInfoCache) entry.second->release();
  if (_information) _information->release();
  if (_modelName) CFRelease(_modelName);
}

// Deletes the first "qv " and then cuts from " (" and from "_BT" to the end, in any letter case:
// "QV Photo 100 (A1)" becomes "Photo 100", and "X200_BT" becomes "X200". The caller releases the
// result.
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
  // Only the cache's reference is dropped; roots already handed out live on with their holders.
  found->second->release();
  _modelInfoCache.erase(found);
}

ADMInfo* ADMModelInfoImp::newInfoFromTable(CFStringRef table) {
  // The private table's real key is refused here; it is reached by passing kDMFTableName itself,
  // which is mapped to that key below.
  if (!table || CFEqual(table, kDMFKey)) return nullptr;
  const bool own = table == kDMFTableName;  // the constant itself, not an equal text
  CFStringRef key = own ? kDMFKey : table;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  auto cached = _modelInfoCache.find(dmcore::UTF8(key));
  if (cached != _modelInfoCache.end()) return static_cast<ADMInfo*>(cached->second->retain());

  ADMPrivateModelInfoManager* manager = ADMPrivateModelInfoManager::sharedManager();
  CFStringRef normalized = copyNormalizedModelName(_modelName);
  std::vector<std::string> candidates;
  // The private table is searched by model, then by family, then by the default model. Other
  // tables try the bare model name, the default file, and then the model and the default model
  // under kDMModelName. Without a model name only the defaults remain: one candidate here, two
  // below.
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
    // A candidate without a handler or a tree is no error; the next one is tried.
    if (!root) continue;
    // The cache takes a reference of its own, and the one from newInfo goes to the caller.
    _modelInfoCache[dmcore::UTF8(key)] = static_cast<ADMInfo*>(root->retain());
    return root;
  }
  // A miss is not cached, so the next call goes through all the candidates again.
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
    // Set before the search, so a failed one is remembered too and is not repeated for each key.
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

ADMModelInfoImp* ADMModelInfoManager::newModelInfoWithModelName(CFStringRef name) { return new ADMModelInfoImp(name); }

bool ADMModelInfoManager::registerTable(CFStringRef table, CFStringRef location) {
  return ADMPrivateModelInfoManager::sharedManager()->registerTable(table, location);
}
