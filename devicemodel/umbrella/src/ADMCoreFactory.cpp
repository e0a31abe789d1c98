// The factory hub: the interface map, filled by the functional factories
// that observe the registration notification, and the service infos.
#include <TRVDeviceModel/DMCoreFactory.h>

#include <Core/DMDataChannelFactory.h>
#include <Core/DMServiceInfo.h>
#include <TRVDeviceModel/DMScanFactory.h>

#include <CoreFoundation/CFNotificationCenter.h>

#include <mutex>

extern "C" {
// The hub files and finds classes under these strings. The map compares keys by content, so the
// separate literal "SCAN" returned by ADMScanFactory::interfaceID() reaches the same entry as
// kScanInterfaceID.
const CFStringRef kStatusInterfaceID = CFSTR("STATUS");
const CFStringRef kConfigureInterfaceID = CFSTR("CONFIGURE");
const CFStringRef kPrintInterfaceID = CFSTR("PRINT");
const CFStringRef kScanInterfaceID = CFSTR("SCAN");
const CFStringRef kFaxInterfaceID = CFSTR("FAX");
}

namespace {

OBJC_REGISTER_CLASS(kADMCoreFactory, {"ADMCoreFactory", nullptr, nullptr, {}, {}});

// Guards gMap. Being created on first use and never destroyed, the lock works during static
// initialisation and while the process exits.
std::recursive_mutex& HubLock() {
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

// Identifier to class; the classes are plain pointers of the runtime.
CFMutableDictionaryRef gMap = nullptr;

objc::Object* NewOfClassNamed(const char* name) {
  objc::Class cls = objc::objc_getClass(name);
  return cls ? objc::class_createInstance(cls) : nullptr;
}

}  // namespace

// The one hub object, never deleted. It is also the sender of the registration notification, so
// observers can compare against it.
ADMCoreFactory* ADMCoreFactory::hub() {
  static auto* hub = new ADMCoreFactory();
  return hub;
}

// Builds the map on the first call and posts the notification once. gMap is set before posting: an
// observer that comes back through addFunctionalFactoryClass() finds it non-null and does not post
// again. The result is borrowed, and the lock is released on return.
CFDictionaryRef ADMCoreFactory::interfacesMap() {
  std::lock_guard<std::recursive_mutex> guard(HubLock());
  if (!gMap) {
    // The value callbacks are null because the values are class pointers, not CF objects, and must
    // not be retained or released.
    gMap = CFDictionaryCreateMutable(nullptr, 5, &kCFTypeDictionaryKeyCallBacks, nullptr);
    // Observers register from inside this call; the lock is recursive.
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                         kDMRegisterFunctionalFactoriesNotification, static_cast<objc::Object*>(hub()),
                                         nullptr, true);
  }
  return gMap;
}

// Makes a throwaway instance just to ask for its identifier. A null class, a class of another kind
// or a null identifier is dropped silently.
void ADMCoreFactory::addFunctionalFactoryClass(objc::Class cls) {
  if (!cls) return;
  ObjectOwner<objc::Object> probe(objc::class_createInstance(cls));
  auto* factory = dynamic_cast<IDMFunctionalFactory*>(probe.get());
  CFStringRef identifier = factory ? factory->interfaceID() : nullptr;
  if (identifier) {
    std::lock_guard<std::recursive_mutex> guard(HubLock());
    // If this is the first use of the map, interfacesMap() lets the observers file their classes
    // before this one is set. Setting replaces, so this class then wins over theirs for the same
    // identifier.
    CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(interfacesMap())), identifier,
                         cls);
  }
}

// Returns true so that a namespace-scope constant can call it during static initialisation. The
// class is looked up when the notification arrives, so the order of registrations does not matter.
// className is kept as a bare pointer and must outlive the observation, as a literal does.
bool ADMCoreFactory::addFunctionalFactoryClassWhenAsked(const char* className) {
  // The name is the observer: each class is filed by its own observation.
  auto fileClass = [](CFNotificationCenterRef center, void* observer, CFStringRef name, const void*, CFDictionaryRef) {
    CFNotificationCenterRemoveObserver(center, observer, name, nullptr);
    addFunctionalFactoryClass(objc::objc_getClass(static_cast<const char*>(observer)));
  };
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), className, fileClass,
                                  kDMRegisterFunctionalFactoriesNotification, nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  return true;
}

// The lock covers the lookup; the instance is made after it is released. The caller owns the
// result, which is null for an identifier without a class.
objc::Object* ADMCoreFactory::newFactoryNamed(CFStringRef interfaceID) {
  if (!interfaceID) return nullptr;
  objc::Class cls = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(HubLock());
    cls = static_cast<objc::Class>(const_cast<void*>(CFDictionaryGetValue(interfacesMap(), interfaceID)));
  }
  return cls ? objc::class_createInstance(cls) : nullptr;
}

// If the object made is not an ADMFunctionalFactory, the owner releases it and the caller gets
// null.
ADMFunctionalFactory* ADMCoreFactory::newPlainFactoryNamed(CFStringRef interfaceID) {
  ObjectOwner<objc::Object> made(newFactoryNamed(interfaceID));
  auto* factory = dynamic_cast<ADMFunctionalFactory*>(made.get());
  if (factory) made.take();  // the caller's
  return factory;
}

// Goes by class name instead of the map, so another class filed under "SCAN" does not change what
// this returns.
ADMScanFactory* ADMCoreFactory::newScanFactory() {
  ObjectOwner<objc::Object> made(NewOfClassNamed("ADMScanFactory"));
  auto* factory = dynamic_cast<ADMScanFactory*>(made.get());
  if (factory) made.take();  // the caller's
  return factory;
}

ADMServiceInfo* ADMCoreFactory::newServiceInfoWithURI(CFStringRef uri) {
  return ADMServiceInfo::newServiceInfoWithURI(uri, kPrinterDeviceClass);
}

ADMServiceInfo* ADMCoreFactory::newServiceInfoWithURI(CFStringRef uri, CFStringRef deviceClass) {
  return ADMServiceInfo::newServiceInfoWithURI(uri, deviceClass);
}

ADMServiceInfo* ADMCoreFactory::newServiceInfoWithURI(CFStringRef uri, ADMIOProvider* provider) {
  return ADMServiceInfo::newServiceInfoWithURI(uri, kPrinterDeviceClass, provider);
}

ADMServiceInfo* ADMCoreFactory::newServiceInfoWithData(CFDataRef data) {
  return ADMServiceInfo::newServiceInfoWithData(data);
}

ADMDataChannelFactory* ADMCoreFactory::newDataChannelFactory() {
  return ADMDataChannelFactory::newDataChannelFactory();
}

// These five give null when no class of that name is registered, so callers must check the result.
objc::Object* ADMCoreFactory::newDeviceIDServiceFactory() { return NewOfClassNamed("ADMDeviceIDServiceFactory"); }
objc::Object* ADMCoreFactory::newPMLServiceFactory() { return NewOfClassNamed("ADMPMLServiceFactory"); }
objc::Object* ADMCoreFactory::newNRXserviceFactory() { return NewOfClassNamed("ADMNRXServiceFactory"); }
objc::Object* ADMCoreFactory::newXMLServiceFactory() { return NewOfClassNamed("ADMXMLServiceFactory"); }
objc::Object* ADMCoreFactory::newDataStoreFactory() { return NewOfClassNamed("ADMDataStoreFactory"); }
