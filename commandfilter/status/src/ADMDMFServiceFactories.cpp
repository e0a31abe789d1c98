// The filter's own status service factories: each answers
// statusServiceForDMFServiceInfo: with a service for the caller's release
// pool, or nil.
#include "ADMDMFServiceFactories.h"

#include <commandfilter/ADMCapabilitiesInfoProviderServiceAdapter.h>

#include <TRVDeviceModel/DMCoreFactory.h>
#include <TRVDeviceModel/DMStatusServices.h>

#include <objcruntime/AutoreleasePool.h>

#include <ObjectOwner.h>

namespace {

// The status framework's interface for the protocol, asked of a new status
// factory of the hub.
objc::Object* StatusInterface(const objc::Protocol* protocol, objc::Object* serviceInfo) {
  auto* info = dynamic_cast<ADMServiceInfo*>(serviceInfo);
  if (info == nullptr) return nullptr;
  ObjectOwner<ADMFunctionalFactory> factory(ADMCoreFactory::newStatusFactory());
  if (factory == nullptr) return nullptr;
  objc::Object* service = factory->newInterfaceForProtocol(protocol, info);
  return service ? objc::Autorelease(service) : nullptr;
}

objc::Object* DeviceStatus(objc::Object* serviceInfo) {
  return StatusInterface(ADMDeviceStatus::protocol(), serviceInfo);
}
objc::Object* SuppliesStatus(objc::Object* serviceInfo) {
  return StatusInterface(ADMSuppliesStatus::protocol(), serviceInfo);
}
objc::Object* CapabilitiesInfoProvider(objc::Object* serviceInfo) {
  return objc::Autorelease(
      ADMCapabilitiesInfoProviderServiceAdapter::newWithServiceInfo(dynamic_cast<ADMServiceInfo*>(serviceInfo)));
}

// A factory whose statusServiceForDMFServiceInfo: answers with `service`.
template <objc::Object* (*service)(objc::Object*)>
class StatusServiceFactory : public objc::Object {
 public:
  objc::Object* statusServiceForDMFServiceInfo(objc::Object* serviceInfo) { return service(serviceInfo); }
};

// The runtime class of such a factory, under the name the hub looks up.
template <objc::Object* (*service)(objc::Object*)>
objc::ClassDef StatusFactoryClass(const char* name) {
  using Factory = StatusServiceFactory<service>;
  return {name,
          nullptr,
          []() -> objc::Object* { return new Factory(); },
          {},
          {objc::Method<&Factory::statusServiceForDMFServiceInfo>("statusServiceForDMFServiceInfo:")}};
}

OBJC_REGISTER_CLASS(kDeviceStatusFactory, (StatusFactoryClass<DeviceStatus>("ADMDMFDeviceStatusServiceFactory")));
OBJC_REGISTER_CLASS(kSuppliesStatusFactory, (StatusFactoryClass<SuppliesStatus>("ADMDMFSuppliesStatusServiceFactory")));
OBJC_REGISTER_CLASS(kCapabilitiesFactory,
                    (StatusFactoryClass<CapabilitiesInfoProvider>("ADMCapabilitiesInfoProviderServiceFactory")));

}  // namespace

void ADMLinkDMFServiceFactories() {
  // Reading the classes keeps this file's registrations linked.
  (void)kDeviceStatusFactory;
  (void)kSuppliesStatusFactory;
  (void)kCapabilitiesFactory;
}
