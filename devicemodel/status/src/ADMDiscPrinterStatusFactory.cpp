// The disc printer's status factory, filed under "STATUS" on the hub by
// DMRegisterDiscPrinterStatusFactory: its device and supplies status
// services read the printer's status field (DMDiscPrinterStatus.h) from a
// device ID asked anew at each call, unless the caller of DMModelSupplies
// handed the answer it read. The disc printer has one supplies region, 1,
// which it gives with every status field it answers; a printer that
// answers no status field gives no region and no supplies.
#include <Core/DMDevice.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMServiceResolver.h>
#include <DiscPrinterStatus/DMDiscPrinterStatus.h>
#include <DiscPrinterStatus/DMDiscPrinterStatusFactory.h>
#include <TRVDeviceModel/DMCapabilitiesInfoProvider.h>
#include <TRVDeviceModel/DMCoreFactory.h>
#include <TRVDeviceModel/DMStatusServices.h>

#include <CFStringText.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <mutex>
#include <optional>

namespace {

constexpr double kDeviceIDSeconds = 2.0;
constexpr CFIndex kMaxDeviceIDBytes = static_cast<CFIndex>(kDMDiscPrinterMaxDeviceIDBytes);

std::optional<DMDiscPrinterStatus> ReadStatus(const std::string& deviceID) {
  DMDiscPrinterStatus status;
  std::string error;
  if (!DMReadDiscPrinterStatus(deviceID, status, error)) return std::nullopt;
  return status;
}

// The answers the callers of DMModelSupplies on this thread handed for
// their services, the innermost first.
struct AHandedAnswer {
  ADMServiceInfo* service;
  const std::optional<std::string>& deviceID;
  const AHandedAnswer* outer;
};
thread_local const AHandedAnswer* gHandedAnswers = nullptr;

class AHandedAnswerScope {
 public:
  AHandedAnswerScope(ADMServiceInfo* service, const std::optional<std::string>& deviceID)
      : answer_{service, deviceID, gHandedAnswers} {
    gHandedAnswers = &answer_;
  }
  ~AHandedAnswerScope() { gHandedAnswers = answer_.outer; }
  AHandedAnswerScope(const AHandedAnswerScope&) = delete;
  AHandedAnswerScope& operator=(const AHandedAnswerScope&) = delete;

 private:
  const AHandedAnswer answer_;
};

// The status the printer of the service gives: the answer handed for it,
// or the printer's answer now; none without a status field.
std::optional<DMDiscPrinterStatus> AskStatus(ADMServiceInfo* service) {
  for (const AHandedAnswer* handed = gHandedAnswers; handed; handed = handed->outer) {
    if (handed->service == service) return handed->deviceID ? ReadStatus(*handed->deviceID) : std::nullopt;
  }
  ObjectOwner<ADMDeviceBase> device(service ? ObjectOwner<ADMDeviceBase>::Retained(service->device())
                                            : ObjectOwner<ADMDeviceBase>());
  if (!device) return std::nullopt;
  TRVCFOwner<CFStringRef> id(device->newRetrievedDeviceIDWithTimeout(kDeviceIDSeconds));
  if (!id) return std::nullopt;
  char text[kMaxDeviceIDBytes + 1];
  CFIndex used = 0;
  CFStringGetBytes(id, CFRangeMake(0, CFStringGetLength(id)), kCFStringEncodingUTF8, 0, false,
                   reinterpret_cast<UInt8*>(text), kMaxDeviceIDBytes, &used);
  return ReadStatus(std::string(text, static_cast<std::size_t>(used)));
}

class AServiceHolder {
 public:
  explicit AServiceHolder(ADMServiceInfo* service) : service_(ObjectOwner<ADMServiceInfo>::Retained(service)) {}

 protected:
  ObjectOwner<ADMServiceInfo> service_;
};

class ADMDiscPrinterDeviceStatus : public objc::Object, public ADMDeviceStatus, AServiceHolder {
 public:
  using AServiceHolder::AServiceHolder;
  CFTypeRef copyRegionCode() override {
    if (!AskStatus(service_)) return nullptr;
    const int region = 1;
    return CFNumberCreate(nullptr, kCFNumberIntType, &region);
  }
};

class ADMDiscPrinterSuppliesStatus : public objc::Object, public ADMSuppliesStatus, AServiceHolder {
 public:
  using AServiceHolder::AServiceHolder;
  // The colours of the supplies, in the status field's order.
  CFArrayRef copySuppliesIdentifiers() override {
    std::optional<DMDiscPrinterStatus> status = AskStatus(service_);
    if (!status) return nullptr;
    CFMutableArrayRef identifiers = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const DMDiscPrinterSupply& supply : status->supplies) {
      TRVCFOwner<CFStringRef> color(CFStringCreateWithCString(nullptr, supply.color.c_str(), kCFStringEncodingUTF8));
      CFArrayAppendValue(identifiers, color);
    }
    return identifiers;
  }
  // The selectability number of the supply of that colour: its cartridge kind.
  CFStringRef copySupplySelectabilityForIdentifier(CFTypeRef identifier) override {
    if (!identifier || CFGetTypeID(identifier) != CFStringGetTypeID()) return nullptr;
    std::optional<DMDiscPrinterStatus> status = AskStatus(service_);
    if (!status) return nullptr;
    for (const DMDiscPrinterSupply& supply : status->supplies) {
      TRVCFOwner<CFStringRef> color(CFStringCreateWithCString(nullptr, supply.color.c_str(), kCFStringEncodingUTF8));
      if (CFEqual(color, identifier)) return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d"), supply.id);
    }
    return nullptr;
  }
};

class ADMDiscPrinterStatusFactory : public ADMFunctionalFactory {
 public:
  CFStringRef interfaceID() override { return kStatusInterfaceID; }
  objc::Object* newInterfaceForProtocol(const objc::Protocol* protocol, ADMServiceInfo* service) override {
    if (!service) return nullptr;
    if (protocol == ADMDeviceStatus::protocol()) return new ADMDiscPrinterDeviceStatus(service);
    if (protocol == ADMSuppliesStatus::protocol()) return new ADMDiscPrinterSuppliesStatus(service);
    return nullptr;
  }
};

OBJC_REGISTER_CLASS(kADMDiscPrinterStatusFactory, {"ADMDiscPrinterStatusFactory",
                                                   "ADMFunctionalFactory",
                                                   []() -> objc::Object* { return new ADMDiscPrinterStatusFactory(); },
                                                   {},
                                                   {}});

int ErrorCode(ADMCapabilitiesInfoProvider* provider) {
  TRVCFOwner<CFDictionaryRef> error(provider->copyLastError());
  CFTypeRef code = error ? CFDictionaryGetValue(error, kDMErrorCode) : nullptr;
  int value = 1;
  if (!code || CFGetTypeID(code) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(code), kCFNumberIntType, &value)) {
    return 1;
  }
  return value;
}

}  // namespace

void DMRegisterDiscPrinterStatusFactory() {
  static std::once_flag once;
  std::call_once(once, [] { ADMCoreFactory::addFunctionalFactoryClass(kADMDiscPrinterStatusFactory); });
}

std::vector<DMModelSupply> DMModelSupplies(ADMServiceInfo* service, const std::optional<std::string>& deviceID,
                                           int& error) {
  error = 1;
  ObjectOwner<ADMCapabilitiesInfoProvider> provider(ADMCapabilitiesInfoProvider::newWithServiceInfo(service));
  if (!provider) return {};
  DMRegisterDiscPrinterStatusFactory();
  AHandedAnswerScope handed(service, deviceID);
  std::vector<DMModelSupply> supplies;
  for (const auto& item : AdoptAll(provider->copySupportedSupplies())) {
    supplies.push_back({cftext::CString(item->localizedMarketingName()), cftext::CString(item->selectabilityNumber())});
  }
  error = ErrorCode(provider);
  if (error != 0) supplies.clear();
  return supplies;
}
