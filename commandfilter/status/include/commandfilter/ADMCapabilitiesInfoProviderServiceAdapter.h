// The capabilities and supplies of the printer's model as a status service:
// the features "supportedSupplies" and "suppliesPlatformCode" are the
// provider's operations of those names. Supply items travel as dictionaries
// of their "localizedMarketingName" and "selectabilityNumber", as the
// language's lists hold no objects.
#ifndef TRV_COMMANDFILTER_ADMCAPABILITIESINFOPROVIDERSERVICEADAPTER_H
#define TRV_COMMANDFILTER_ADMCAPABILITIESINFOPROVIDERSERVICEADAPTER_H

#include <TRVDeviceModel/DMCapabilitiesInfoProvider.h>

#include <Core/DMServiceInfo.h>

#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

class ADMCapabilitiesInfoProviderServiceAdapter : public objc::Object {
 public:
  // A new adapter (the caller releases it) over a provider made for the
  // service info; with none it holds no provider.
  static ADMCapabilitiesInfoProviderServiceAdapter* newWithServiceInfo(ADMServiceInfo* serviceInfo);
  // A new adapter over `provider` (retained; null for none).
  static ADMCapabilitiesInfoProviderServiceAdapter* newWithProvider(ADMCapabilitiesInfoProvider* provider);
  ~ADMCapabilitiesInfoProviderServiceAdapter() override;
  // For the runtime's class only: an adapter without a provider.
  ADMCapabilitiesInfoProviderServiceAdapter() = default;

  // True exactly for "supportedSupplies" and "suppliesPlatformCode".
  bool isSupportedFeature(objc::Object* feature);
  // The provider's answer to the operation the feature names, for the
  // caller's release pool; nil when it has no such operation.
  objc::Object* valueForFeature(objc::Object* feature);
  ADMCapabilitiesInfoProvider* capabilitiesProvider() { return capabilitiesProvider_.get(); }

 private:
  ObjectOwner<ADMCapabilitiesInfoProvider> capabilitiesProvider_;
};

#endif
