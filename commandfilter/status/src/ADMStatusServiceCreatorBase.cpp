/*
 * Finds status services by building a factory class name from the service name and asking an
 * instance of that class once. The outcome, a service or null, is stored under the UTF-8 name, and
 * a second map holds the cache dictionaries that proxies fill. Pointers handed out from either map
 * are borrowed and end with reinitializeServices().
 */
#include <commandfilter/ADMStatusServiceCreatorBase.h>

#include <commandfilter/ADMBoxedValue.h>
#include <commandfilter/ADMOperationCall.h>
#include <commandfilter/ADMStatusServiceProxy.h>
#include <commandfilter/ADMTextUTF8.h>

#include <objcruntime/AutoreleasePool.h>

namespace {

bool NonEmpty(CFStringRef text) { return text && CFStringGetLength(text) > 0; }

}  // namespace

ADMStatusServiceCreatorBase::ADMStatusServiceCreatorBase(objc::Object* serviceInfo)
    : serviceInfo_(ObjectOwner<objc::Object>::Retained(serviceInfo)) {}

ADMStatusServiceCreatorBase::~ADMStatusServiceCreatorBase() = default;

objc::Object* ADMStatusServiceCreatorBase::statusServiceForName(CFStringRef serviceName) {
  // Returns before anything is recorded, so a name asked for while no printer is held gets a real
  // lookup later.
  if (!NonEmpty(serviceName) || !servicesAvailable()) return nullptr;
  std::string name = ADMUTF8(serviceName);
  auto known = statusServices_.find(name);
  if (known != statusServices_.end()) return known->second.instance();
  ADMValue service;
  std::string className = "ADM" + name + "ServiceFactory";
  // "DMFDeviceStatus" gives "ADMDMFDeviceStatusServiceFactory". A name with a NUL inside is
  // refused, as c_str() would end there and look up a different class.
  objc::Class factoryClass =
      className.find('\0') == std::string::npos ? objc::objc_getClass(className.c_str()) : nullptr;
  if (factoryClass) {
    // The factory lives for this one call. Its answer belongs to the release pool, so the service
    // is retained to outlast it.
    ObjectOwner<objc::Object> factory(objc::class_createInstance(factoryClass));
    ADMValue info = ADMValue::retainedInstance(serviceInfo_.get());
    ADMValue answer;
    if (factory && ADMCallOperation(factory, objc::sel_registerName("statusServiceForDMFServiceInfo:"), {info}, answer))
      service = ADMValue::retainedInstance(answer.instance());
  }
  // A failed name is remembered until the services are reinitialized.
  statusServices_[name] = service;
  return service.instance();
}

CFMutableDictionaryRef ADMStatusServiceCreatorBase::userInfoForServiceName(CFStringRef serviceName) {
  if (serviceName == nullptr) return nullptr;
  TRVCFOwner<CFMutableDictionaryRef>& cache = userInfos_[ADMUTF8(serviceName)];
  if (cache == nullptr)
    *cache.out() =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  return cache;
}

// Leaves the services of the earlier info in place; the caller follows with
// reinitializeServices().
void ADMStatusServiceCreatorBase::holdServiceInfo(objc::Object* serviceInfo) {
  serviceInfo_ = ObjectOwner<objc::Object>::Retained(serviceInfo);
}

void ADMStatusServiceCreatorBase::reinitializeServices() {
  statusServices_.clear();
  userInfos_.clear();
}

ADMValue ADMStatusServiceCreatorBase::proxyForServiceName(CFStringRef serviceName) {
  return ADMStatusServiceProxy::proxyForServiceCreator(this, serviceName);
}
