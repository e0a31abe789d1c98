// The capabilities provider itself, and the supply items it makes.
#ifndef TRV_DEVICEMODEL_UMBRELLA_DMCAPABILITIESINFOPROVIDERIMP_H
#define TRV_DEVICEMODEL_UMBRELLA_DMCAPABILITIESINFOPROVIDERIMP_H

#include <TRVDeviceModel/DMCapabilitiesInfoProvider.h>

#include <Core/DMFunctionalInfo.h>
#include <Core/DMInfo.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <mutex>

class DM_EXPORT ADMSupplyInfoItemImp : public ADMSupplyInfoItem {
 public:
  // NULL unless the node has both a "name" and a "selectabilityNumber";
  // the name is shown as the framework's "Capabilities" strings give it.
  static ADMSupplyInfoItemImp* newWithInfo(ADMInfo* supply);
  ~ADMSupplyInfoItemImp() override;
  CFStringRef localizedMarketingName() override { return _localizedName; }
  CFStringRef selectabilityNumber() override { return _selectabilityNumber; }

 private:
  ADMSupplyInfoItemImp(TRVCFOwner<CFStringRef> name, TRVCFOwner<CFStringRef> selectability);
  TRVCFOwner<CFStringRef> _localizedName;
  TRVCFOwner<CFStringRef> _selectabilityNumber;
};

class DM_EXPORT ADMCapabilitiesInfoProviderImp : public ADMCapabilitiesInfoProvider {
 public:
  explicit ADMCapabilitiesInfoProviderImp(ADMServiceInfo* service);  // retained
  ~ADMCapabilitiesInfoProviderImp() override;

  std::vector<ADMSupplyInfoItem*> copySupportedSupplies() override;
  CFNumberRef copySuppliesPlatformCode() override;
  ADMServiceInfo* serviceInfo() override { return _serviceInfo; }
  CFDictionaryRef parameters() override;
  void setParameters(CFDictionaryRef parameters) override;
  bool isAvailable() override { return capabilitiesInfo() != nullptr; }
  CFDictionaryRef copyLastError() override;

  // "Information/Capabilities" of the model's tree in the framework's own
  // table, found once (not retained), or NULL.
  virtual ADMInfo* capabilitiesInfo();
  // The model's functional info "<device class>.status" for the service's
  // connection type, found once (not retained), or NULL.
  virtual ADMFunctionalInfo* functionalInfo();
  // The region code the device gives, held once it is not 0; -1 when the
  // device gives none.
  int deviceRegionCode();
  // The supplies of the region, or of the default region when it has
  // none; empty for none.
  std::vector<ADMSupplyInfoItem*> copySupplyInfoForRegion(int region);
  void setLastError(int code);

 private:
  ADMInfo* newRegionsInfo();
  std::recursive_mutex _lock;
  ObjectOwner<ADMServiceInfo> _serviceInfo;
  ObjectOwner<ADMInfo> _capabilitiesInfo;
  bool _capabilitiesSought = false;
  int _lastError = 0;
  int _regionCode = 0;
  TRVCFOwner<CFDictionaryRef> _parameters;
  ObjectOwner<ADMFunctionalInfo> _functionalInfo;
  bool _functionalInfoSought = false;
  TRVCFOwner<CFNumberRef> _supplyPlatform;
};

#endif
