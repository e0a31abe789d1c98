// The disc printer's status factory, filed under "STATUS" on the hub when
// it posts its registration notification: its device and supplies status
// services read the printer's status field (DMDiscPrinterStatus.h) from a
// device ID asked anew at each call. The disc printer has one supplies
// region, 1, which it gives with every status field it answers; a printer
// that answers no status field gives no region and no supplies.
#include <Core/DMDevice.h>
#include <Core/DMServiceInfo.h>
#include <DiscPrinterStatus/DMDiscPrinterStatus.h>
#include <TRVDeviceModel/DMCoreFactory.h>
#include <TRVDeviceModel/DMStatusServices.h>

#include <CFOwner.h>
#include <ObjectOwner.h>

#include <optional>

namespace {

constexpr double kDeviceIDSeconds = 2.0;
constexpr CFIndex kMaxDeviceIDBytes = static_cast<CFIndex>(kDMDiscPrinterMaxDeviceIDBytes);

// The status the printer of the service gives now, or none.
std::optional<DMDiscPrinterStatus> AskStatus(ADMServiceInfo* service) {
  ObjectOwner<ADMDeviceBase> device(service ? ObjectOwner<ADMDeviceBase>::Retained(service->device())
                                            : ObjectOwner<ADMDeviceBase>());
  if (!device) return std::nullopt;
  __CFOwner<CFStringRef> id(device->newRetrievedDeviceIDWithTimeout(kDeviceIDSeconds));
  if (!id) return std::nullopt;
  char text[kMaxDeviceIDBytes + 1];
  CFIndex used = 0;
  CFStringGetBytes(id, CFRangeMake(0, CFStringGetLength(id)), kCFStringEncodingUTF8, 0, false,
                   reinterpret_cast<UInt8*>(text), kMaxDeviceIDBytes, &used);
  DMDiscPrinterStatus status;
  std::string error;
  if (!DMReadDiscPrinterStatus(std::string(text, static_cast<std::size_t>(used)), status, error)) return std::nullopt;
  return status;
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
      __CFOwner<CFStringRef> color(CFStringCreateWithCString(nullptr, supply.color.c_str(), kCFStringEncodingUTF8));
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
      __CFOwner<CFStringRef> color(CFStringCreateWithCString(nullptr, supply.color.c_str(), kCFStringEncodingUTF8));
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

// Filed on the hub when it asks for the factories.
const bool kRegistered = ADMCoreFactory::addFunctionalFactoryClassWhenAsked("ADMDiscPrinterStatusFactory");

}  // namespace
