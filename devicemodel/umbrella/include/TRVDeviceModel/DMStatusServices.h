// The two services of the status framework (outside the system) that the
// capabilities provider asks a printer through: a status factory's
// newInterfaceForProtocol answers an object implementing them for the
// protocols named "ADMDeviceStatus" and "ADMSuppliesStatus".
#ifndef TRV_DEVICEMODEL_UMBRELLA_DMSTATUSSERVICES_H
#define TRV_DEVICEMODEL_UMBRELLA_DMSTATUSSERVICES_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

class DM_EXPORT ADMDeviceStatus {
 public:
  virtual ~ADMDeviceStatus() = default;
  static const objc::Protocol* protocol();  // "ADMDeviceStatus"
  // The device's region code, a number or a text (new), or NULL.
  virtual CFTypeRef copyRegionCode() = 0;
};

class DM_EXPORT ADMSuppliesStatus {
 public:
  virtual ~ADMSuppliesStatus() = default;
  static const objc::Protocol* protocol();  // "ADMSuppliesStatus"
  // The identifiers of the supplies installed (new), or NULL.
  virtual CFArrayRef copySuppliesIdentifiers() = 0;
  // The selectability of one of them (new), or NULL.
  virtual CFStringRef copySupplySelectabilityForIdentifier(CFTypeRef identifier) = 0;
};

#endif
