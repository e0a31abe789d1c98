// Functional factories: the factories of one functional area (status,
// configuration, scanning...) that register with the umbrella framework's
// factory hub by interface identifier when the hub posts
// kDMRegisterFunctionalFactoriesNotification.
#ifndef TRV_DEVICEMODEL_CORE_DMFUNCTIONALFACTORY_H
#define TRV_DEVICEMODEL_CORE_DMFUNCTIONALFACTORY_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

class ADMServiceInfo;

extern "C" {
// Posted once, by the hub, when it builds its interface map; the object
// is the hub. Observers call its addFunctionalFactoryClass at once.
DM_EXPORT extern const CFStringRef kDMRegisterFunctionalFactoriesNotification;
}

// What the hub asks of a functional factory, whatever object it is.
class DM_EXPORT IDMFunctionalFactory {
 public:
  virtual ~IDMFunctionalFactory() = default;
  // The identifier the hub files the factory under (not retained).
  virtual CFStringRef interfaceID() = 0;
  // An object implementing the protocol for the device (the caller
  // releases it), or NULL.
  virtual objc::Object* newInterfaceForProtocol(const objc::Protocol* protocol, ADMServiceInfo* service) = 0;
};

// The plain functional factory: an object of the runtime and nothing more.
class DM_EXPORT ADMFunctionalFactory : public objc::Object, public IDMFunctionalFactory {};

#endif
