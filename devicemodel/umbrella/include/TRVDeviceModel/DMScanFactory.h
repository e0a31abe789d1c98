// The scan discovery factory, the functional factory "SCAN": it finds
// scanners and all-in-ones through the core's discovery, on the channels
// of the device types it supports, and reports each device once however
// many channels find it. It registers with the factory hub when the hub
// builds its interface map.
#ifndef TRV_DEVICEMODEL_UMBRELLA_DMSCANFACTORY_H
#define TRV_DEVICEMODEL_UMBRELLA_DMSCANFACTORY_H

#include <Core/DMDiscoveringFactory.h>
#include <Core/DMExport.h>
#include <Core/DMFunctionalFactory.h>

// The front: a new object of its class is an ADMScanFactoryImp
// (DMScanFactoryImp.h). Its own operations raise NSException as operations
// the object does not answer, unless a subclass provides them.
class DM_EXPORT ADMScanFactory : public ADMDiscoveringFactory, public IDMFunctionalFactory {
 public:
  // "SCAN".
  CFStringRef interfaceID() override;
  // No interfaces by protocol: raises.
  objc::Object* newInterfaceForProtocol(const objc::Protocol* protocol, ADMServiceInfo* service) override;
  CFArrayRef copyChannelNamesToDiscover() override;
  // Texts such as "com.qv.scan.aio"; NULL empties the set.
  virtual void setSupportedDeviceTypes(CFArrayRef types);
  virtual CFArrayRef copySupportedDeviceTypes();

 protected:
  ADMScanFactory() = default;
};

#endif
