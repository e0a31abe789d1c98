// Functional, communication and protocol infos over a model's tree.
#include <Core/DMFunctionalInfo.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include "modeldb/DMInfoProperty.h"
#include "support/DMText.h"

#include <algorithm>

extern "C" {
// Answers questions about services, protocols and features by walking a model's info tree. A
// functional info finds a service's node and wraps it in a communication info, which in turn finds
// a protocol's node and wraps it in a protocol info. Both keep the wrappers they make in caches by
// name and hand out borrowed pointers, which callers must not release. A functional info's service
// lookups share one recursive lock, because the list methods call each other while holding it.
const CFStringRef kDMTransportKey = CFSTR("Transport");
const CFStringRef kDMDeviceClassKey = CFSTR("DeviceClass");
const CFStringRef kDMFunctionalInterface = CFSTR("FunctionalInterface");
const CFStringRef kDMServiceListKey = CFSTR("ServiceList");
const CFStringRef kDMServiceKey = CFSTR("Service");
const CFStringRef kDMClassNameKey = CFSTR("ClassName");
const CFStringRef kDMSpecificInfoKey = CFSTR("SpecificInfo");
const CFStringRef kDMProtocolsListKey = CFSTR("ProtocolsList");
const CFStringRef kDMProtocolKey = CFSTR("Protocol");
const CFStringRef kDMProtocolImplementorKey = CFSTR("ImplementorClass");
const CFStringRef kDMFeaturesListKey = CFSTR("FeaturesList");
const CFStringRef kDMFeatureKey = CFSTR("Feature");
const CFStringRef kDMPropertyKey = CFSTR("Property");
const CFStringRef kDMConnectionListKey = CFSTR("ConnectionList");
const CFStringRef kDMConnectionKey = CFSTR("Connection");
const CFStringRef kDMProtocolSpecificConnectionList = CFSTR("ProtocolSpecificConnectionList");
const CFStringRef kDMName = CFSTR("name");
const CFStringRef kDMType = CFSTR("type");
const CFStringRef kDMId = CFSTR("id");
const CFStringRef kDMModelInfoKey = CFSTR("ModelInfo");
}

namespace {

OBJC_REGISTER_CLASS(kADMFunctionalInfo, {"ADMFunctionalInfo", nullptr, nullptr, {}, {}});
OBJC_REGISTER_CLASS(kADMCommunicationInfo, {"ADMCommunicationInfo", nullptr, nullptr, {}, {}});
OBJC_REGISTER_CLASS(kADMProtocolInfo, {"ADMProtocolInfo", nullptr, nullptr, {}, {}});

// A node's i-th child of the name, for i below the node's count.
template <class Visit>
void EachNamedChild(ADMInfo* node, CFStringRef name, Visit visit) {
  // A null node visits nothing, so callers can pass on a failed lookup unchecked.
  if (!node) return;
  const CFIndex count = node->count();
  for (CFIndex i = 0; i < count; ++i) {
    // The child is released after its visit; a visitor must retain or copy what it wants to keep.
    ObjectOwner<ADMInfo> child(node->newInfoNamedAtIndex(name, i));
    if (child) visit(child.get());
  }
}

CFMutableDictionaryRef NewMap() {
  return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// Takes the map over: an empty one is released here and becomes null, so a caller gets either null
// or a dictionary with at least one entry.
CFDictionaryRef NonEmpty(TRVCFOwner<CFMutableDictionaryRef> map) {
  return CFDictionaryGetCount(map) > 0 ? map.release() : nullptr;  // a Copy function's result: the caller owns it
}

}  // namespace

// Protocol infos.

ADMProtocolInfo::ADMProtocolInfo(ADMInfo* info) : _info(ObjectOwner<ADMInfo>::Retained(info)) {}
ADMProtocolInfo::~ADMProtocolInfo() = default;
// Refusing a null node here lets the other methods use _info without a check.
ADMProtocolInfo* ADMProtocolInfo::newWithInfo(ADMInfo* info) { return info ? new ADMProtocolInfo(info) : nullptr; }

CFStringRef ADMProtocolInfo::copyImplementorClassName() {
  return dmcore::CopyChildText(_info, kDMProtocolImplementorKey);
}

// Maps each feature's name to its text. A feature with children besides its name gets a fixed text
// instead, and one without a name, or with neither children nor text, is left out. When a name
// comes twice, the later feature replaces the earlier one.
CFDictionaryRef ADMProtocolInfo::copySupportedFeatures() {
  TRVCFOwner<CFMutableDictionaryRef> map(NewMap());
  ObjectOwner<ADMInfo> features(_info->newInfoNamed(kDMFeaturesListKey));
  EachNamedChild(features, kDMFeatureKey, [&](ADMInfo* feature) {
    TRVCFOwner<CFStringRef> name(dmcore::CopyProperty(feature, kDMName));
    if (!name) return;
    TRVCFOwner<CFStringRef> text(feature->copyStringValue());
    const auto children = AdoptAll(feature->copyAllInfos());
    // A property list's feature carries its name as an entry: only other entries count as children.
    const bool hasChildren = std::any_of(children.begin(), children.end(), [](const ObjectOwner<ADMInfo>& c) {
      return !c->name() || !CFEqual(c->name(), kDMName);
    });
    if (hasChildren) {
      CFDictionarySetValue(map, name, CFSTR(""));
    } else if (text) {
      CFDictionarySetValue(map, name, text);
    }
  });
  features.reset();
  return NonEmpty(std::move(map));
}

// Gives null both when the feature is not found and when none of its properties has a name and a
// text, so callers cannot tell the two apart.
CFDictionaryRef ADMProtocolInfo::copySupportedPropertiesForFeature(CFStringRef featureName) {
  ObjectOwner<ADMInfo> feature;
  {
    ObjectOwner<ADMInfo> features(_info->newInfoNamed(kDMFeaturesListKey));
    feature.reset(dmcore::NewChild(features, kDMFeatureKey, kDMName, featureName));
  }
  if (!feature) return nullptr;
  TRVCFOwner<CFMutableDictionaryRef> map(NewMap());
  EachNamedChild(feature, kDMPropertyKey, [&](ADMInfo* property) {
    TRVCFOwner<CFStringRef> name(dmcore::CopyProperty(property, kDMName));
    TRVCFOwner<CFStringRef> text(property->copyStringValue());
    if (name && text) CFDictionarySetValue(map, name, text);
  });
  feature.reset();
  return NonEmpty(std::move(map));
}

// Communication infos.

ADMCommunicationInfo::ADMCommunicationInfo(ADMInfo* info) : _info(ObjectOwner<ADMInfo>::Retained(info)) {}
ADMCommunicationInfo::~ADMCommunicationInfo() = default;
ADMCommunicationInfo* ADMCommunicationInfo::newWithInfo(ADMInfo* info) {
  return info ? new ADMCommunicationInfo(info) : nullptr;
}

CFStringRef ADMCommunicationInfo::copyImplementorClassName() { return dmcore::CopyChildText(_info, kDMClassNameKey); }
ADMInfo* ADMCommunicationInfo::newSpecificInfo() { return _info->newInfoNamed(kDMSpecificInfoKey); }

// Walks from the specific info to the protocols list and on to the protocol of that name. The
// result belongs to the cache and stays the same object for later calls with the same name.
ADMProtocolInfo* ADMCommunicationInfo::protocolInfoNamed(CFStringRef protocol) {
  std::string key;
  if (!dmcore::UTF8(protocol, key)) return nullptr;
  auto cached = _protocolsCache.find(key);
  if (cached != _protocolsCache.end()) return cached->second;
  ADMProtocolInfo* made = nullptr;
  {
    ObjectOwner<ADMInfo> specific(newSpecificInfo());
    ObjectOwner<ADMInfo> list(specific ? specific->newInfoNamed(kDMProtocolsListKey) : nullptr);
    ObjectOwner<ADMInfo> node(dmcore::NewChild(list, kDMProtocolKey, kDMName, protocol));
    made = ADMProtocolInfo::newWithInfo(node);
  }
  // A protocol that is not found leaves no entry, so asking for it again repeats the walk.
  if (made) _protocolsCache[key].reset(made);
  return made;
}

// Functional infos.

ADMFunctionalInfo::ADMFunctionalInfo(ADMInfo* info, CFStringRef connectionType)
    : _info(ObjectOwner<ADMInfo>::Retained(info)) {
  // The type is kept in lower case, "USB" as "usb", and that text is what the connection lookups
  // below search for.
  CFMutableStringRef lower = CFStringCreateMutableCopy(nullptr, 0, connectionType);
  CFStringLowercase(lower, nullptr);
  _connectionType.reset(lower);
}

ADMFunctionalInfo::~ADMFunctionalInfo() = default;

// Both arguments are required: the constructor copies the connection type without a check, and the
// lookups use the node unchecked.
ADMFunctionalInfo* ADMFunctionalInfo::newWithInfo(ADMInfo* info, CFStringRef connectionType) {
  return info && connectionType ? new ADMFunctionalInfo(info, connectionType) : nullptr;
}

ADMInfo* ADMFunctionalInfo::newSpecificInfo() { return _info->newInfoNamed(kDMSpecificInfoKey); }

// Expects the caller to hold _lock, as both callers here do. One service name gives one object for
// as long as its cache entry stands; a service that is not found is not remembered.
ADMCommunicationInfo* ADMFunctionalInfo::cachedCommunicationInfo(CFStringRef service) {
  std::string key;
  if (!dmcore::UTF8(service, key)) return nullptr;
  auto cached = _communicationInfoCache.find(key);
  if (cached != _communicationInfoCache.end()) return cached->second;
  ADMCommunicationInfo* made = nullptr;
  {
    ObjectOwner<ADMInfo> list(_info->newInfoNamed(kDMServiceListKey));
    ObjectOwner<ADMInfo> node(dmcore::NewChild(list, kDMServiceKey, kDMName, service));
    made = ADMCommunicationInfo::newWithInfo(node);
  }
  if (made) _communicationInfoCache[key].reset(made);
  return made;
}

ADMCommunicationInfo* ADMFunctionalInfo::communicationInfoNamed(CFStringRef service) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return cachedCommunicationInfo(service);
}

std::vector<ADMCommunicationInfo*> ADMFunctionalInfo::communicationInfoListForInterfacesList(ADMInfo* list) {
  // The same thread may already hold this lock when communicationInfoList or
  // prefferedCommunicationInfosForProtocolName calls in, so the mutex has to be recursive.
  std::lock_guard<std::recursive_mutex> guard(_lock);
  std::vector<ADMCommunicationInfo*> infos;
  EachNamedChild(list, kDMServiceKey, [&](ADMInfo* service) {
    TRVCFOwner<CFStringRef> name(dmcore::CopyProperty(service, kDMName));
    // Equal names give the same cached pointer, which is why comparing pointers is enough to drop
    // duplicates below. A service the model does not list gives null and is skipped.
    ADMCommunicationInfo* info = name ? cachedCommunicationInfo(name) : nullptr;
    name = TRVCFOwner<CFStringRef>();
    // A property list names one Service per list, whatever the index.
    if (info && std::find(infos.begin(), infos.end(), info) == infos.end()) infos.push_back(info);
  });
  return infos;
}

std::vector<ADMCommunicationInfo*> ADMFunctionalInfo::communicationInfoList() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (!_listBuilt) {
    std::vector<ADMCommunicationInfo*> list;
    {
      ObjectOwner<ADMInfo> connections(_info->newInfoNamed(kDMConnectionListKey));
      // Picks the connection of this object's own type; its Service children name the services,
      // and their order becomes the order of the list.
      ObjectOwner<ADMInfo> connection(dmcore::NewChild(connections, kDMConnectionKey, kDMType, _connectionType));
      list = communicationInfoListForInterfacesList(connection);
    }
    // An empty result does not count as built, so the next call walks the tree again.
    if (!list.empty()) {
      _communicationInfoList = std::move(list);
      _listBuilt = true;
    }
  }
  // The vector is a copy the caller may change, but the infos in it still belong to this object's
  // cache.
  return _communicationInfoList;
}

// Gives the services the model lists for this protocol on this connection type, or the
// connection's whole list when it names none.
std::vector<ADMCommunicationInfo*> ADMFunctionalInfo::prefferedCommunicationInfosForProtocolName(CFStringRef protocol) {
  std::string key;
  if (!dmcore::UTF8(protocol, key)) return {};
  std::vector<ADMCommunicationInfo*> preferred;
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    // The protocol "abc" is cached as "abc_PreferredInfos".
    key += "_PreferredInfos";
    auto cached = _preferredCache.find(key);
    if (cached == _preferredCache.end()) {
      ObjectOwner<ADMInfo> lists(_info->newInfoNamed(kDMProtocolSpecificConnectionList));
      ObjectOwner<ADMInfo> connection(dmcore::NewChild(lists, kDMConnectionKey, kDMType, _connectionType));
      ObjectOwner<ADMInfo> node(dmcore::NewChild(connection, kDMProtocolKey, kDMName, protocol));
      // An empty list is stored too, unlike in communicationInfoList, so a protocol without
      // preferences costs one walk of the tree.
      cached = _preferredCache.emplace(key, communicationInfoListForInterfacesList(node)).first;
    }
    preferred = cached->second;
  }
  // The block above has released the lock; communicationInfoList takes it again for itself.
  return preferred.empty() ? communicationInfoList() : preferred;
}
