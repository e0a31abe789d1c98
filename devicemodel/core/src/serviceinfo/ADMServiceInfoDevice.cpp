// A service info's device and model info. The device lock is taken before
// the property lock, never the other way round: the model info asks for the
// device with no lock held, and locating the device reads the properties
// under the device lock.
#include <Core/DMServiceInfo.h>

#include <Core/DMPlugInManager.h>

#include <CFOwner.h>

namespace {

const objc::Protocol* DeviceProtocol() {
  static const objc::Protocol* protocol = objc::objc_registerProtocol("IDMDevice", {});
  return protocol;
}

}  // namespace

ADMDeviceBase* ADMServiceInfoImp::locateDeviceWithHandler(IDMDeviceHandler* handler) {
  ADMIOProvider* provider = nullptr;
  __CFOwner<CFDictionaryRef> properties;
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    if (_ioProvider) provider = static_cast<ADMIOProvider*>(_ioProvider->retain());
    *properties.out() = CFDictionaryCreateCopy(nullptr, _container);
  }
  objc::Class cls = nullptr;
  if (provider) {
    cls = provider->implementorClassForProtocolWithName(CFSTR("IDMDevice"));
    provider->release();
  } else {
    CFTypeRef type = CFDictionaryGetValue(properties, kConnectionTypeProp);
    if (!type || CFGetTypeID(type) != CFStringGetTypeID()) return nullptr;
    const void* key = kDMServiceConnectionType;
    __CFOwner<CFDictionaryRef> matching(CFDictionaryCreate(nullptr, &key, &type, 1, &kCFTypeDictionaryKeyCallBacks,
                                                           &kCFTypeDictionaryValueCallBacks));
    cls = ADMPlugInManager::sharedManager()->implementorForProtocol(DeviceProtocol(), matching);
  }
  objc::Object* object = cls ? objc::class_createInstance(cls) : nullptr;
  auto* device = dynamic_cast<ADMDeviceBase*>(object);
  if (!device || !device->initFromInfo(properties, handler)) {
    if (object) object->release();
    return nullptr;
  }
  return device;
}

ADMDeviceBase* ADMServiceInfoImp::device() {
  std::lock_guard<std::recursive_mutex> guard(_deviceLock);
  if (!_device) _device = locateDeviceWithHandler(nullptr);
  return _device;
}

void ADMServiceInfoImp::setDevice(ADMDeviceBase* device) {
  std::lock_guard<std::recursive_mutex> guard(_deviceLock);
  if (device) device->retain();
  if (_device) _device->release();
  _device = device;
}

bool ADMServiceInfoImp::isReachable() {
  std::lock_guard<std::recursive_mutex> guard(_deviceLock);
  if (_device) return _device->isReachable();
  return device() != nullptr;
}

ADMModelInfoImp* ADMServiceInfoImp::modelInfo() {
  __CFOwner<CFStringRef> name;
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    if (_modelInfo) return _modelInfo;
    if (CFStringRef stored = Entry(kModelNameProp)) *name.out() = static_cast<CFStringRef>(CFRetain(stored));
  }
  if (!name) {
    ADMDeviceBase* found = nullptr;
    {
      std::lock_guard<std::recursive_mutex> guard(_deviceLock);
      found = device();
      if (found) found->retain();
    }
    if (found) {
      __CFOwner<CFDictionaryRef> spec(found->retrieveParameters(nullptr, nullptr));
      found->release();
      setResolvedSpec(spec);
    }
    if (CFStringRef stored = Entry(kModelNameProp)) *name.out() = static_cast<CFStringRef>(CFRetain(stored));
  }
  ADMModelInfoImp* made = name ? ADMModelInfoManager::newModelInfoWithModelName(name) : nullptr;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (!_modelInfo && made) setModelInfo(made);
  if (made) made->release();
  return _modelInfo;
}
