/*
 * Presents a printer's capabilities provider as a status service whose values are asked for by
 * feature name. A feature arrives as a boxed object, is reduced to its text, and is matched
 * against a short list of supported names or, for its value, against the provider's operations.
 * Instances are made through the runtime class registered here, so the operations can be called by
 * selector. An adapter holds a reference to its provider, or to none, and then every value is nil.
 */
#include <commandfilter/ADMCapabilitiesInfoProviderServiceAdapter.h>

#include <commandfilter/ADMBoxedValue.h>
#include <commandfilter/ADMTextUTF8.h>

#include <objcruntime/AutoreleasePool.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <set>
#include <string>

namespace {

OBJC_REGISTER_CLASS(
    kAdapterClass,
    {"ADMCapabilitiesInfoProviderServiceAdapter",
     nullptr,
     []() -> objc::Object* { return new ADMCapabilitiesInfoProviderServiceAdapter(); },
     {},
     {objc::Method<&ADMCapabilitiesInfoProviderServiceAdapter::isSupportedFeature>("isSupportedFeature:"),
      objc::Method<&ADMCapabilitiesInfoProviderServiceAdapter::valueForFeature>("valueForFeature:"),
      objc::Method<&ADMCapabilitiesInfoProviderServiceAdapter::capabilitiesProvider>("capabilitiesProvider")}});

// The feature's text, or "" for anything else.
std::string FeatureName(objc::Object* feature) {
  ADMValue value = ADMBoxedValue::valueOf(feature);
  return value.isString() ? ADMUTF8(static_cast<CFStringRef>(value.object())) : std::string();
}

// Holds fewer names than Answer() knows: "lastError" or "isAvailable" can be had by calling
// valueForFeature: directly, but a feature path naming one is refused, because the proxy asks
// isSupportedFeature: first.
const std::set<std::string>& SupportedFeatures() {
  static const std::set<std::string> features{"suppliesPlatformCode", "supportedSupplies"};
  return features;
}

ADMValue SupplyList(ADMCapabilitiesInfoProvider* provider) {
  CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  // The value owns the array from here on; `list` is only borrowed while it is filled.
  ADMValue made = ADMValue::adopted(list);
  for (ObjectOwner<ADMSupplyInfoItem>& item : AdoptAll(provider->copySupportedSupplies())) {
    const void* keys[] = {CFSTR("localizedMarketingName"), CFSTR("selectabilityNumber")};
    const void* values[] = {item->localizedMarketingName(), item->selectabilityNumber()};
    // The dictionary retains both texts and the array retains the dictionary, so they outlive the
    // item, which is released at the end of the pass.
    TRVCFOwner<CFDictionaryRef> entry(
        CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFArrayAppendValue(list, entry);
  }
  return made;
}

// The provider's operations without arguments, by name.
ADMValue Answer(ADMCapabilitiesInfoProvider* provider, const std::string& operation) {
  if (operation == "supportedSupplies") return SupplyList(provider);
  // The copy operations give an owned reference, which is adopted; parameters() and serviceInfo()
  // lend theirs, which is retained.
  if (operation == "suppliesPlatformCode") return ADMValue::adopted(provider->copySuppliesPlatformCode());
  if (operation == "lastError") return ADMValue::adopted(provider->copyLastError());
  if (operation == "parameters") return ADMValue::retained(provider->parameters());
  if (operation == "isAvailable") return ADMValue::retained(provider->isAvailable() ? kCFBooleanTrue : kCFBooleanFalse);
  if (operation == "serviceInfo") return ADMValue::retainedInstance(provider->serviceInfo());
  return {};
}

}  // namespace

ADMCapabilitiesInfoProviderServiceAdapter* ADMCapabilitiesInfoProviderServiceAdapter::newWithServiceInfo(
    ADMServiceInfo* serviceInfo) {
  auto* adapter = static_cast<ADMCapabilitiesInfoProviderServiceAdapter*>(objc::class_createInstance(kAdapterClass));
  // Takes over the new provider's reference. A null service info leaves the adapter without a
  // provider.
  adapter->capabilitiesProvider_.reset(ADMCapabilitiesInfoProvider::newWithServiceInfo(serviceInfo));
  return adapter;
}

ADMCapabilitiesInfoProviderServiceAdapter* ADMCapabilitiesInfoProviderServiceAdapter::newWithProvider(
    ADMCapabilitiesInfoProvider* provider) {
  auto* adapter = static_cast<ADMCapabilitiesInfoProviderServiceAdapter*>(objc::class_createInstance(kAdapterClass));
  // Adds a reference of its own, so the caller still has to release the one it holds.
  adapter->capabilitiesProvider_ = ObjectOwner<ADMCapabilitiesInfoProvider>::Retained(provider);
  return adapter;
}

ADMCapabilitiesInfoProviderServiceAdapter::~ADMCapabilitiesInfoProviderServiceAdapter() = default;

bool ADMCapabilitiesInfoProviderServiceAdapter::isSupportedFeature(objc::Object* feature) {
  return SupportedFeatures().count(FeatureName(feature)) != 0;
}

objc::Object* ADMCapabilitiesInfoProviderServiceAdapter::valueForFeature(objc::Object* feature) {
  if (capabilitiesProvider_ == nullptr) return nullptr;
  return ADMBoxedValue::autoreleasedObjectFor(Answer(capabilitiesProvider_, FeatureName(feature)));
}
