// The capabilities and supplies of a device's model: which supplies the
// model takes in the device's region, and the supplies platform code of
// the supplies installed. The answers come from the model database, with
// two questions to the printer through the status services
// (DMStatusServices.h): its region code and its supplies' selectability.
#ifndef TRV_DEVICEMODEL_UMBRELLA_DMCAPABILITIESINFOPROVIDER_H
#define TRV_DEVICEMODEL_UMBRELLA_DMCAPABILITIESINFOPROVIDER_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

#include <vector>

class ADMServiceInfo;

// One supply of the model: its display name and its selectability number.
class DM_EXPORT ADMSupplyInfoItem : public objc::Object {
 public:
  virtual CFStringRef localizedMarketingName() = 0;  // kept
  virtual CFStringRef selectabilityNumber() = 0;     // kept
};

// The front: newWithServiceInfo gives an ADMCapabilitiesInfoProviderImp
// (DMCapabilitiesInfoProviderImp.h); the operations raise NSException as
// operations the object does not answer unless a subclass provides them.
class DM_EXPORT ADMCapabilitiesInfoProvider : public objc::Object {
 public:
  // A new provider for the device (retained), or NULL without one.
  static ADMCapabilitiesInfoProvider* newWithServiceInfo(ADMServiceInfo* service);

  // The supplies of the device's region (new references; the caller
  // releases each); empty for none.
  virtual std::vector<ADMSupplyInfoItem*> copySupportedSupplies();
  // The supplies platform code (new), or NULL.
  virtual CFNumberRef copySuppliesPlatformCode();
  virtual ADMServiceInfo* serviceInfo();  // not retained
  virtual CFDictionaryRef parameters();   // not retained
  virtual void setParameters(CFDictionaryRef parameters);
  // True when the model's information has a capabilities section.
  virtual bool isAvailable();
  // {kDMErrorCode: the last request's error code} (new): 0 for success,
  // 1 for information missing, 2 for a region the device did not give.
  virtual CFDictionaryRef copyLastError();

 protected:
  ADMCapabilitiesInfoProvider() = default;
};

#endif
