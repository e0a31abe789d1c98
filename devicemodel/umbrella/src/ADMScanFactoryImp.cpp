// The scan discovery factory: channels by device type, and each device
// reported once however many channels find it.
#include <TRVDeviceModel/DMScanFactoryImp.h>

#include <Core/DMServiceInfo.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// ADMScanFactory's registration creates its objects by looking up this name, so the two strings
// must stay equal.
OBJC_REGISTER_CLASS(
    kADMScanFactoryImp,
    {"ADMScanFactoryImp", "ADMScanFactory", []() -> objc::Object* { return new ADMScanFactoryImp(); }, {}, {}});

// Room reserved up front for found services, not a limit: the vector grows past it.
constexpr std::size_t kFoundRoom = 50;

// Device type to the channels discovered for it.
CFDictionaryRef ChannelsByDeviceType() {
  // Built once, on first use. The dictionary retains the three lists, so the owners below can let
  // go of theirs when the initialiser returns.
  static const CFDictionaryRef table = [] {
    const void* keys[] = {CFSTR("com.qv.scan.kestrune"), CFSTR("com.qv.scan.aio"), CFSTR("com.qv.print.aio")};
    const void* kestrune[] = {CFSTR("QV-Kestrune")};
    const void* scan[] = {CFSTR("Scan")};
    const void* print[] = {CFSTR("Print")};
    const TRVCFOwner<CFArrayRef> lists[] = {
        TRVCFOwner<CFArrayRef>(CFArrayCreate(nullptr, kestrune, 1, &kCFTypeArrayCallBacks)),
        TRVCFOwner<CFArrayRef>(CFArrayCreate(nullptr, scan, 1, &kCFTypeArrayCallBacks)),
        TRVCFOwner<CFArrayRef>(CFArrayCreate(nullptr, print, 1, &kCFTypeArrayCallBacks))};
    const void* values[] = {lists[0].get(), lists[1].get(), lists[2].get()};
    // Lives as long as the process.
    return CFDictionaryCreate(nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks,
                              &kCFTypeDictionaryValueCallBacks);
  }();
  return table;
}

using Services = std::vector<ObjectOwner<ADMServiceInfo>>;

// Compares by service equality, not by pointer, since two channels bring separate objects for one
// device. Callers hold the factory's lock, as the iterator is valid just while the list is
// unchanged.
Services::iterator Find(Services& services, ADMServiceInfo* service) {
  for (auto it = services.begin(); it != services.end(); ++it) {
    if ((*it)->isEqualToServiceInfo(service)) return it;
  }
  return services.end();
}

}  // namespace

// The defaults lead to the channels "QV-Kestrune" and "Scan". The print type is in the table too,
// but counts after setSupportedDeviceTypes() names it.
ADMScanFactoryImp::ADMScanFactoryImp() : _supportedDeviceTypes(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks)) {
  CFSetAddValue(_supportedDeviceTypes, CFSTR("com.qv.scan.kestrune"));
  CFSetAddValue(_supportedDeviceTypes, CFSTR("com.qv.scan.aio"));
}

ADMScanFactoryImp::~ADMScanFactoryImp() = default;

// Replaces the whole set, defaults included. A null or empty array leaves no types, and so no
// channels to discover.
void ADMScanFactoryImp::setSupportedDeviceTypes(CFArrayRef types) {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  CFSetRemoveAllValues(_supportedDeviceTypes);
  for (CFIndex i = 0; types && i < CFArrayGetCount(types); ++i) {
    CFSetAddValue(_supportedDeviceTypes, CFArrayGetValueAtIndex(types, i));
  }
}

// The order is that of the set, so callers cannot rely on it. They own the array.
CFArrayRef ADMScanFactoryImp::copySupportedDeviceTypes() {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  std::vector<const void*> values(static_cast<std::size_t>(CFSetGetCount(_supportedDeviceTypes)));
  CFSetGetValues(_supportedDeviceTypes, values.data());
  return CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks);
}

// Works on a copy of the types, so the lock is not held while the list is built. A type missing
// from the table adds nothing: "com.qv.scan.aio" with "com.qv.fax" gives just "Scan".
CFArrayRef ADMScanFactoryImp::copyChannelNamesToDiscover() {
  TRVCFOwner<CFArrayRef> types(copySupportedDeviceTypes());
  CFMutableArrayRef channels = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (CFIndex i = 0; i < CFArrayGetCount(types); ++i) {
    const void* listed = CFDictionaryGetValue(ChannelsByDeviceType(), CFArrayGetValueAtIndex(types, i));
    if (listed) {
      CFArrayRef names = static_cast<CFArrayRef>(listed);
      CFArrayAppendArray(channels, names, CFRangeMake(0, CFArrayGetCount(names)));
    }
  }
  return channels;
}

// A non-null _foundServices marks a running discovery and switches the filtering on. A fresh list
// lets devices from an earlier run be reported again. The guard ends before the base class is
// called, here and in the three methods below.
void ADMScanFactoryImp::discoveryWillStart(ADMDiscovery* discovery) {
  {
    std::lock_guard<ADMDiscoveringFactory> guard(*this);
    _foundServices = std::make_unique<Services>();
    _foundServices->reserve(kFoundRoom);
  }
  ADMDiscoveringFactory::discoveryWillStart(discovery);
}

// Without the list nothing is filtered: finds that arrive after the stop are passed on, repeats
// included.
void ADMScanFactoryImp::discoveryDidStop(ADMDiscovery* discovery) {
  {
    std::lock_guard<ADMDiscoveringFactory> guard(*this);
    _foundServices.reset();
  }
  ADMDiscoveringFactory::discoveryDidStop(discovery);
}

// The device is recorded before the base class hears of it, so a second channel's find meanwhile
// is already a repeat. A null service is passed on without being recorded.
void ADMScanFactoryImp::discoveryDidFindService(ADMDiscovery* discovery, ADMServiceInfo* service) {
  {
    std::lock_guard<ADMDiscoveringFactory> guard(*this);
    if (_foundServices && service) {
      if (Find(*_foundServices, service) != _foundServices->end()) return;  // reported already
      // Takes a reference of its own, so the entry stays valid after the caller releases the
      // service.
      _foundServices->push_back(ObjectOwner<ADMServiceInfo>::Retained(service));
    }
  }
  ADMDiscoveringFactory::discoveryDidFindService(discovery, service);
}

// Passes each removal on, whether or not the service was held. Once erased, the device counts as
// new, and the next find is reported.
void ADMScanFactoryImp::discoveryDidRemoveService(ADMDiscovery* discovery, ADMServiceInfo* service) {
  {
    std::lock_guard<ADMDiscoveringFactory> guard(*this);
    if (_foundServices && service) {
      auto held = Find(*_foundServices, service);
      if (held != _foundServices->end()) _foundServices->erase(held);
      // Each service is held once at most: after one removal it is gone,
      // and the removal is reported.
    }
  }
  ADMDiscoveringFactory::discoveryDidRemoveService(discovery, service);
}
