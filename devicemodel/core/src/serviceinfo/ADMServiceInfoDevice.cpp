// A service info's device and model info. The device lock is taken before
// the property lock, never the other way round: the model info asks for the
// device with no lock held, and locating the device reads the properties
// under the device lock.
#include "serviceinfo/ADMServiceInfoImp.h"

#include <Core/DMPlugInManager.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

namespace {

// Finds the class that can drive a service, makes a device of it and derives the model info. The
// class comes from the IO provider if there is one, otherwise from the plug-in that matches the
// connection type. device() keeps what it finds, and modelInfo() turns to it when no model name is
// stored, feeding the device's parameters into the properties before it looks for the name again.
const objc::Protocol* DeviceProtocol() {
  static const objc::Protocol* protocol = objc::objc_registerProtocol("IDMDevice", {});
  return protocol;
}

}  // namespace

ADMDeviceBase* ADMServiceInfoImp::locateDeviceWithHandler(IDMDeviceHandler* handler) {
  ObjectOwner<ADMIOProvider> provider;
  TRVCFOwner<CFDictionaryRef> properties;
  {
    // Both are taken under one lock and used after it is released, so the class lookup and
    // initFromInfo() work on one consistent snapshot.
    std::lock_guard<std::recursive_mutex> guard(_lock);
    provider = ObjectOwner<ADMIOProvider>::Retained(_ioProvider);
    *properties.out() = CFDictionaryCreateCopy(nullptr, _container);
  }
  objc::Class cls = nullptr;
  if (provider) {
    cls = provider->implementorClassForProtocolWithName(CFSTR("IDMDevice"));
    provider.reset();
  } else {
    CFTypeRef type = CFDictionaryGetValue(properties, kConnectionTypeProp);
    if (!type || CFGetTypeID(type) != CFStringGetTypeID()) return nullptr;
    const void* key = kDMServiceConnectionType;
    TRVCFOwner<CFDictionaryRef> matching(
        CFDictionaryCreate(nullptr, &key, &type, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    cls = ADMPlugInManager::sharedManager()->implementorForProtocol(DeviceProtocol(), matching);
  }
  ObjectOwner<objc::Object> object(cls ? objc::class_createInstance(cls) : nullptr);
  auto* device = dynamic_cast<ADMDeviceBase*>(object.get());
  // If the cast or the init fails, object still owns the instance and releases it on return.
  if (!device || !device->initFromInfo(properties, handler)) return nullptr;
  object.take();  // the caller's new device
  return device;
}

ADMDeviceBase* ADMServiceInfoImp::device() {
  std::lock_guard<std::recursive_mutex> guard(_deviceLock);
  // A failed search leaves _device empty, so the next call tries again.
  if (!_device) _device.reset(locateDeviceWithHandler(nullptr));
  return _device;
}

void ADMServiceInfoImp::setDevice(ADMDeviceBase* device) {
  std::lock_guard<std::recursive_mutex> guard(_deviceLock);
  _device = ObjectOwner<ADMDeviceBase>::Retained(device);
}

bool ADMServiceInfoImp::isReachable() {
  std::lock_guard<std::recursive_mutex> guard(_deviceLock);
  if (_device) return _device->isReachable();
  // With no device yet, locating one counts as reachable. The lock is recursive, so device() can
  // take it again.
  return device() != nullptr;
}

ADMModelInfoImp* ADMServiceInfoImp::modelInfo() {
  TRVCFOwner<CFStringRef> name;
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    if (_modelInfo) return _modelInfo;
    if (CFStringRef stored = Entry(kModelNameProp)) *name.out() = static_cast<CFStringRef>(CFRetain(stored));
  }
  if (!name) {
    ObjectOwner<ADMDeviceBase> found;
    {
      std::lock_guard<std::recursive_mutex> guard(_deviceLock);
      // The extra reference keeps the device alive while it is queried with no lock held, even if
      // setDevice() replaces it meanwhile.
      found = ObjectOwner<ADMDeviceBase>::Retained(device());
    }
    if (found) {
      TRVCFOwner<CFDictionaryRef> spec(found->retrieveParameters(nullptr, nullptr));
      found.reset();
      // This also sets the service state: for another vendor, or no parameters at all, it becomes
      // rejected and no model name is taken over.
      setResolvedSpec(spec);
    }
    if (CFStringRef stored = Entry(kModelNameProp)) *name.out() = static_cast<CFStringRef>(CFRetain(stored));
  }
  ObjectOwner<ADMModelInfoImp> made(name ? ADMModelInfoManager::newModelInfoWithModelName(name) : nullptr);
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // Another thread may have stored a model info while no lock was held; the first one stays.
  if (!_modelInfo && made) setModelInfo(made);
  made.reset();
  return _modelInfo;
}
