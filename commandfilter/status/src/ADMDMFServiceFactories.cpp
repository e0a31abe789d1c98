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

class ADMDMFDeviceStatusServiceFactory : public objc::Object {
 public:
  objc::Object* statusServiceForDMFServiceInfo(objc::Object* serviceInfo) {
    return StatusInterface(ADMDeviceStatus::protocol(), serviceInfo);
  }
};

class ADMDMFSuppliesStatusServiceFactory : public objc::Object {
 public:
  objc::Object* statusServiceForDMFServiceInfo(objc::Object* serviceInfo) {
    return StatusInterface(ADMSuppliesStatus::protocol(), serviceInfo);
  }
};

class ADMCapabilitiesInfoProviderServiceFactory : public objc::Object {
 public:
  objc::Object* statusServiceForDMFServiceInfo(objc::Object* serviceInfo) {
    return objc::Autorelease(
        ADMCapabilitiesInfoProviderServiceAdapter::newWithServiceInfo(dynamic_cast<ADMServiceInfo*>(serviceInfo)));
  }
};

OBJC_REGISTER_CLASS(kDeviceStatusFactory,
                    {"ADMDMFDeviceStatusServiceFactory",
                     nullptr,
                     []() -> objc::Object* { return new ADMDMFDeviceStatusServiceFactory(); },
                     {},
                     {objc::Method<&ADMDMFDeviceStatusServiceFactory::statusServiceForDMFServiceInfo>(
                         "statusServiceForDMFServiceInfo:")}});
OBJC_REGISTER_CLASS(kSuppliesStatusFactory,
                    {"ADMDMFSuppliesStatusServiceFactory",
                     nullptr,
                     []() -> objc::Object* { return new ADMDMFSuppliesStatusServiceFactory(); },
                     {},
                     {objc::Method<&ADMDMFSuppliesStatusServiceFactory::statusServiceForDMFServiceInfo>(
                         "statusServiceForDMFServiceInfo:")}});
OBJC_REGISTER_CLASS(kCapabilitiesFactory,
                    {"ADMCapabilitiesInfoProviderServiceFactory",
                     nullptr,
                     []() -> objc::Object* { return new ADMCapabilitiesInfoProviderServiceFactory(); },
                     {},
                     {objc::Method<&ADMCapabilitiesInfoProviderServiceFactory::statusServiceForDMFServiceInfo>(
                         "statusServiceForDMFServiceInfo:")}});

}  // namespace

void ADMLinkDMFServiceFactories() {
  // Reading the classes keeps this file's registrations linked.
  (void)kDeviceStatusFactory;
  (void)kSuppliesStatusFactory;
  (void)kCapabilitiesFactory;
}
