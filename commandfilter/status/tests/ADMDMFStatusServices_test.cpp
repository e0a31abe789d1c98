// The filter's own status services over a resolved printer: the device and
// supplies status come from the hub's status factory (a fixture device
// here, registered as the umbrella framework's tests do), the capabilities
// from the model's capabilities provider, which asks the same device.
#include <commandfilter/ADMBoxedValue.h>
#include <commandfilter/ADMCapabilitiesInfoProviderServiceAdapter.h>
#include <commandfilter/ADMDMFStatusServiceCreator.h>
#include <commandfilter/ADMEvaluationContextBase.h>
#include <commandfilter/ADMEvaluationProcessor.h>
#include <commandfilter/ADMFixtureConfiguration.h>
#include <commandfilter/ADMOperationCall.h>
#include <commandfilter/ADMStatusServiceProxy.h>

#include <TRVDeviceModel/DMCapabilitiesInfoProviderImp.h>
#include <TRVDeviceModel/DMCoreFactory.h>
#include <TRVDeviceModel/DMStatusServices.h>

#include <Core/DMXML.h>

#include <objcruntime/AutoreleasePool.h>

#include <gtest/gtest.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <map>
#include <string>

namespace {

// Gives "" for null and for anything that is not a string, so callers can pass dictionary values
// or a missing result without a check.
std::string Text(CFTypeRef s) {
  char buffer[512] = "";
  if (s && CFGetTypeID(s) == CFStringGetTypeID())
    CFStringGetCString(static_cast<CFStringRef>(s), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

CFStringRef NewText(const std::string& s) {
  return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8);
}

// What the fixture device answers, and how often it was asked.
struct Device {
  // These starting values come back before each test, when SetUp assigns a new Device.
  std::string state = "idle";
  std::map<std::string, int> levels{{"K", 40}, {"C", 75}};
  // "K" is the one supply the device reports as installed; its number 31 is also the one the
  // fixture model lists for Magenta and maps to platform 9.
  std::map<std::string, std::string> selectability{{"K", "31"}};
  // Counted under the operation's name. Reading a name that was never called gives 0.
  std::map<std::string, int> calls;
} gDevice;

// Answers in two ways: deviceState is called by selector through the runtime, while the region
// code is reached through the C++ interface ADMDeviceStatus.
class AFixtureDeviceStatus : public objc::Object, public ADMDeviceStatus {
 public:
  objc::Object* deviceState() {
    ++gDevice.calls["deviceState"];
    return ADMBoxedValue::autoreleasedObjectFor(ADMValue::adopted(NewText(gDevice.state)));
  }
  CFTypeRef copyRegionCode() override {
    ++gDevice.calls["regionCode"];
    // A copy operation hands its caller a reference, so even the constant string is retained.
    return CFRetain(CFSTR("3"));
  }
};

class AFixtureSuppliesStatus : public objc::Object, public ADMSuppliesStatus {
 public:
  objc::Object* supplyLevelForIdentifier(objc::Object* identifier) {
    ++gDevice.calls["supplyLevelForIdentifier:"];
    // The identifier comes in as a runtime object and is unboxed to text before the lookup: "C"
    // finds 75, and an unknown identifier gives nil.
    CFStringRef text = ADMBoxedValue::valueOf(identifier).copyTextForm();
    auto found = gDevice.levels.find(Text(text));
    // Released before the early return below, so that both ways out leave nothing behind.
    CFRelease(text);
    if (found == gDevice.levels.end()) return nullptr;
    int level = found->second;
    return ADMBoxedValue::autoreleasedObjectFor(ADMValue::adopted(CFNumberCreate(nullptr, kCFNumberIntType, &level)));
  }
  CFArrayRef copySuppliesIdentifiers() override {
    ++gDevice.calls["suppliesIdentifiers"];
    CFMutableArrayRef ids = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    // The identifiers are the keys of `selectability`, not of `levels`, so "C" has a level but is
    // not listed here.
    for (const auto& entry : gDevice.selectability) {
      TRVCFOwner<CFStringRef> id(NewText(entry.first));
      CFArrayAppendValue(ids, id);
    }
    return ids;
  }
  // Not counted in `calls`, unlike the other answers. An identifier without an entry gives null.
  CFStringRef copySupplySelectabilityForIdentifier(CFTypeRef identifier) override {
    auto found = gDevice.selectability.find(Text(identifier));
    return found == gDevice.selectability.end() ? nullptr : NewText(found->second);
  }
};

OBJC_REGISTER_CLASS(kDeviceStatus, {"AFixtureDeviceStatus",
                                    nullptr,
                                    []() -> objc::Object* { return new AFixtureDeviceStatus(); },
                                    {},
                                    {objc::Method<&AFixtureDeviceStatus::deviceState>("deviceState")}});
// Only supplyLevelForIdentifier: needs a method entry, as the two copy operations are called
// through C++.
OBJC_REGISTER_CLASS(kSuppliesStatus,
                    {"AFixtureSuppliesStatus",
                     nullptr,
                     []() -> objc::Object* { return new AFixtureSuppliesStatus(); },
                     {},
                     {objc::Method<&AFixtureSuppliesStatus::supplyLevelForIdentifier>("supplyLevelForIdentifier:")}});

class AFixtureStatusFactory : public ADMFunctionalFactory {
 public:
  // Marks the class as the provider of the status interface, which is what newStatusFactory() is
  // asked for.
  CFStringRef interfaceID() override { return kStatusInterfaceID; }
  objc::Object* newInterfaceForProtocol(const objc::Protocol* protocol, ADMServiceInfo* service) override {
    EXPECT_NE(service, nullptr);
    // Counts the services made, which lets the tests tell a remembered service from a new one.
    ++gDevice.calls["newInterfaceForProtocol"];
    // A protocol is recognised by its address. The new instance goes to the caller, who owns it.
    if (protocol == ADMDeviceStatus::protocol()) return objc::class_createInstance(kDeviceStatus);
    if (protocol == ADMSuppliesStatus::protocol()) return objc::class_createInstance(kSuppliesStatus);
    return nullptr;
  }
};
OBJC_REGISTER_CLASS(kFixtureStatus, {"AFixtureStatusFactory",
                                     "ADMFunctionalFactory",
                                     []() -> objc::Object* { return new AFixtureStatusFactory(); },
                                     {},
                                     {}});

ADMInfo* NewNode(const char* xml) {
  // The text is needed only while it is parsed; the caller owns the node that comes back.
  TRVCFOwner<CFStringRef> text(NewText(xml));
  return ADMXMLParserFactory::defaultFactory()->newInfoFromString(text);
}

// The model's capabilities as a fixture: region 3 takes Magenta, whose
// selectability 31 is platform 9.
class AFixtureProvider : public ADMCapabilitiesInfoProviderImp {
 public:
  // The device's region code "3" picks the Magenta entry here. The default region 1 would give
  // Cyan with number 11, so a provider that did not ask the device would show up in the results.
  explicit AFixtureProvider(ADMServiceInfo* service)
      : ADMCapabilitiesInfoProviderImp(service),
        capabilities_(NewNode("<Capabilities><SupplyInfo><Regions regionalized=\"true\" default=\"1\">"
                              "<Region code=\"1\"><Supply name=\"Cyan\" selectabilityNumber=\"11\"/></Region>"
                              "<Region code=\"3\"><Supply name=\"Magenta\" selectabilityNumber=\"31\"/></Region>"
                              "</Regions></SupplyInfo></Capabilities>")) {
    ADMInfo* status = NewNode(
        "<FunctionalInterface name=\"status\"><SpecificInfo><SupplyPlatformMap>"
        "<SupplySelectability number=\"31\">9</SupplySelectability>"
        "</SupplyPlatformMap></SpecificInfo></FunctionalInterface>");
    // A status node that could not be made leaves `status_` null, which the destructor allows for.
    status_ = status ? ADMFunctionalInfo::newWithInfo(status, CFSTR("IP")) : nullptr;
    if (status) status->release();
  }
  ~AFixtureProvider() override {
    if (capabilities_) capabilities_->release();
    if (status_) status_->release();
  }
  // Lends the node without a new reference; the destructor releases it.
  ADMInfo* capabilitiesInfo() override { return capabilities_; }
  ADMFunctionalInfo* functionalInfo() override { return status_; }

 private:
  ADMInfo* capabilities_;
  ADMFunctionalInfo* status_;
};

// Any class named after the pattern serves: the service "FixtureCapabilities".
class AFixtureCapabilitiesFactory : public objc::Object {
 public:
  objc::Object* statusServiceForDMFServiceInfo(objc::Object* info) {
    // Starts with a reference of this method's own. The adapter retains the provider, so the
    // release below leaves the adapter as its holder, and the adapter itself goes to the release
    // pool.
    auto* provider = new AFixtureProvider(dynamic_cast<ADMServiceInfo*>(info));
    auto* adapter = ADMCapabilitiesInfoProviderServiceAdapter::newWithProvider(provider);
    provider->release();
    return objc::Autorelease(adapter);
  }
};
// The lookup puts "ADM" before and "ServiceFactory" after the service name, so
// "FixtureCapabilities" leads to this class without any further registration.
OBJC_REGISTER_CLASS(
    kFixtureCapabilities,
    {"ADMFixtureCapabilitiesServiceFactory",
     nullptr,
     []() -> objc::Object* { return new AFixtureCapabilitiesFactory(); },
     {},
     {objc::Method<&AFixtureCapabilitiesFactory::statusServiceForDMFServiceInfo>("statusServiceForDMFServiceInfo:")}});

// Each test gets a new accepted printer and a device with fresh counters; the fixture classes stay
// registered for the whole process.
class DMFStatusServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before a creator looks up a status service, because the factory is asked for at
    // that moment and a name that fails is remembered.
    ADMCoreFactory::addFunctionalFactoryClass(kFixtureStatus);
    // The device is global, so counts or a changed state from one test would otherwise reach the
    // next.
    gDevice = Device();
    info_ = NewPrinter(kDMServiceStateAccepted);
    ASSERT_NE(info_, nullptr);
  }
  void TearDown() override { info_->release(); }
  static ADMServiceInfo* NewPrinter(unsigned state) {
    // The caller owns the new service info and releases it, also after handing it to a creator,
    // which retains its own.
    ADMServiceInfo* info = ADMCoreFactory::newServiceInfoWithURI(CFSTR("socket://10.0.0.7:9100/"));
    if (info) info->setServiceState(state);
    return info;
  }
  // The value of an expression over the named service of the creator.
  static std::string Evaluate(ADMDMFStatusServiceCreator& creator, CFStringRef service, CFStringRef expression) {
    // Each evaluation has a new proxy and a new context. Answers that survive from one to the next
    // can therefore only come from the creator's caches, which is what the call counts check. The
    // value also keeps the proxy alive while the context uses it.
    ADMValue proxy = creator.proxyForServiceName(service);
    ADMSingleValueEvaluationContext context(proxy.instance(), nullptr);
    ADMEvaluationProcessor processor(expression, context);
    std::string value = ADMShowValue(processor.execute());
    std::string error = ADMShowLastError(context);
    // An error is added after the value, as in "nil / 2: Feature is not supported".
    return error.empty() ? value : value + " / " + error;
  }
  // Drained when the fixture object is destroyed, after TearDown, so objects in the pool last for
  // the whole test.
  objc::AutoreleasePool pool_;
  ADMServiceInfo* info_ = nullptr;
};

TEST_F(DMFStatusServices, DeviceAndSuppliesStatusFromTheHubsStatusFactory) {
  auto creator = ADMDMFStatusServiceCreator::create(info_);
  ASSERT_TRUE(creator);
  // The two deviceState expressions differ but ask the same operation, and the supply question is
  // repeated word for word; in both pairs the second answer should come from the cache.
  const struct {
    CFStringRef service, expression;
    const char* value;
  } cases[] = {
      {CFSTR("DMFDeviceStatus"), CFSTR("@deviceState"), "\"idle\""},
      {CFSTR("DMFDeviceStatus"), CFSTR("@deviceState + \"!\""), "\"idle!\""},
      {CFSTR("DMFSuppliesStatus"), CFSTR("_CallMethod(@service, \"supplyLevelForIdentifier:\", \"C\")"), "75"},
      {CFSTR("DMFSuppliesStatus"), CFSTR("_CallMethod(@service, \"supplyLevelForIdentifier:\", \"C\")"), "75"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Evaluate(*creator, c.service, c.expression), c.value) << Text(c.expression);
  // Four evaluations over two service names make two interfaces.
  EXPECT_EQ(gDevice.calls["newInterfaceForProtocol"], 2) << "one service per name";
  EXPECT_EQ(gDevice.calls["deviceState"], 1) << "answers kept per question";
  EXPECT_EQ(gDevice.calls["supplyLevelForIdentifier:"], 1);
  // Asked of the creator, so this is the real service and not a proxy.
  EXPECT_STREQ(objc::class_getName(creator->statusServiceForName(CFSTR("DMFSuppliesStatus"))->getClass()),
               "AFixtureSuppliesStatus");
  EXPECT_TRUE(CFEqual(creator->printerURI(), info_->uri()));
}

TEST_F(DMFStatusServices, OnlyAResolvedPrinterGivesServices) {
  EXPECT_FALSE(ADMDMFStatusServiceCreator::create(nullptr));
  // Any state but accepted counts as unresolved. A creator is still made, but it holds no service
  // info.
  for (unsigned state : {kDMServiceStateUnknown, kDMServiceStateRejected}) {
    ADMServiceInfo* unresolved = NewPrinter(state);
    auto creator = ADMDMFStatusServiceCreator::create(unresolved);
    ASSERT_TRUE(creator) << state;
    EXPECT_FALSE(creator->servicesAvailable()) << state;
    EXPECT_EQ(creator->serviceInfo(), nullptr) << state;
    EXPECT_TRUE(CFEqual(creator->printerURI(), unresolved->uri())) << "the URI is kept all the same";
    // Plain nil with no error after it: without a service, forwarding gives a nil result and
    // reports the operation as done.
    EXPECT_EQ(Evaluate(*creator, CFSTR("DMFDeviceStatus"), CFSTR("@deviceState")), "nil");
    // Resolved later: services from then on.
    unresolved->setServiceState(kDMServiceStateAccepted);
    // The pointer is the one the creator was made with, yet it is taken up, because null was held
    // until now.
    creator->setServiceInfo(unresolved);
    EXPECT_EQ(Evaluate(*creator, CFSTR("DMFDeviceStatus"), CFSTR("@deviceState")), "\"idle\"") << state;
    unresolved->release();
  }
  // One interface for each of the two rounds, made after the state became accepted.
  EXPECT_EQ(gDevice.calls["newInterfaceForProtocol"], 2);
}

TEST_F(DMFStatusServices, AnotherServiceInfoDropsTheServicesAndTheirAnswers) {
  auto creator = ADMDMFStatusServiceCreator::create(info_);
  EXPECT_TRUE(creator->statusServices().empty());
  EXPECT_EQ(Evaluate(*creator, CFSTR("DMFDeviceStatus"), CFSTR("@deviceState")), "\"idle\"");
  // A name without a factory class still leaves an entry, which the count of two below includes.
  EXPECT_EQ(creator->statusServiceForName(CFSTR("NoSuch")), nullptr);
  ASSERT_EQ(creator->statusServices().size(), 2u);
  EXPECT_EQ(creator->statusServices().at("DMFDeviceStatus").instance(),
            creator->statusServiceForName(CFSTR("DMFDeviceStatus")));
  EXPECT_TRUE(creator->statusServices().at("NoSuch").isNil()) << "a name that gave no service";
  // Returns before anything is dropped, so the answer below comes from the cache and the count
  // stays at 1.
  creator->setServiceInfo(info_);
  EXPECT_EQ(Evaluate(*creator, CFSTR("DMFDeviceStatus"), CFSTR("@deviceState")), "\"idle\"");
  EXPECT_EQ(gDevice.calls["deviceState"], 1) << "the same service info changes nothing";
  ADMServiceInfo* other = NewPrinter(kDMServiceStateAccepted);
  creator->setServiceInfo(other);
  // The creator retained the service info, so the test can let go of its own reference here.
  other->release();
  EXPECT_TRUE(creator->statusServices().empty()) << "dropped with the service info";
  // Changed so that an answer left over from the earlier service would show up as "idle".
  gDevice.state = "busy";
  EXPECT_EQ(Evaluate(*creator, CFSTR("DMFDeviceStatus"), CFSTR("@deviceState")), "\"busy\"");
  // One interface for each accepted service info; asking again under the first one made no other.
  EXPECT_EQ(gDevice.calls["newInterfaceForProtocol"], 2);
  ADMServiceInfo* unresolved = NewPrinter(kDMServiceStateUnknown);
  // An unresolved info is held as null, so it takes the accepted one away and no service can be
  // made any more.
  creator->setServiceInfo(unresolved);
  unresolved->release();
  EXPECT_FALSE(creator->servicesAvailable());
}

TEST_F(DMFStatusServices, CapabilitiesThroughTheAdapter) {
  auto creator = ADMDMFStatusServiceCreator::create(info_);
  // The filter's own capabilities service holds a provider for the printer.
  auto* adapter = dynamic_cast<ADMCapabilitiesInfoProviderServiceAdapter*>(
      creator->statusServiceForName(CFSTR("CapabilitiesInfoProvider")));
  // The cast succeeds only on the adapter itself, which shows that the factory was found by its
  // class name.
  ASSERT_NE(adapter, nullptr);
  ASSERT_NE(adapter->capabilitiesProvider(), nullptr);
  EXPECT_EQ(adapter->capabilitiesProvider()->serviceInfo(), info_);
  // Covers both sides of the supported list. "lastError" and "isAvailable" are operations the
  // adapter can answer, but neither is a supported feature, so the path is refused and
  // isSupportedFeature: gives false.
  const struct {
    CFStringRef service, expression;
    const char* value;
  } cases[] = {
      // A model the database does not know: no supplies, no code.
      {CFSTR("CapabilitiesInfoProvider"), CFSTR("{supportedSupplies}"), "[]"},
      {CFSTR("CapabilitiesInfoProvider"), CFSTR("{suppliesPlatformCode}"), "nil"},
      {CFSTR("CapabilitiesInfoProvider"), CFSTR("{lastError}"), "nil / 2: Feature is not supported"},
      {CFSTR("CapabilitiesInfoProvider"), CFSTR("{supportedSupplies}.count"),
       "nil / 2: Value for feature and property functionality is not supported"},
      // The fixture model, asking the fixture device its region and supplies.
      {CFSTR("FixtureCapabilities"), CFSTR("{supportedSupplies}"),
       "[{\"localizedMarketingName\":\"Magenta\" \"selectabilityNumber\":\"31\"}]"},
      {CFSTR("FixtureCapabilities"), CFSTR("{suppliesPlatformCode}"), "9"},
      {CFSTR("FixtureCapabilities"), CFSTR("_CallMethod(@service, \"isSupportedFeature:\", \"isAvailable\")"), "false"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Evaluate(*creator, c.service, c.expression), c.value) << Text(c.expression);
  EXPECT_EQ(gDevice.calls["regionCode"], 1) << "the fixture model asked the device once";
  // Without a service info the adapter holds no provider and answers nil.
  auto* empty = ADMCapabilitiesInfoProviderServiceAdapter::newWithServiceInfo(nullptr);
  EXPECT_EQ(empty->capabilitiesProvider(), nullptr);
  // Calls the adapter directly, without a proxy, with a feature that is supported, so nil can only
  // come from the missing provider.
  EXPECT_EQ(
      empty->valueForFeature(ADMBoxedValue::autoreleasedObjectFor(ADMValue::retained(CFSTR("supportedSupplies")))),
      nullptr);
  // Made with a new operation and never put in the pool, so the test releases it itself.
  empty->release();
}

TEST_F(DMFStatusServices, SocketURIOfAServiceBrowsingPrinter) {
  // After the two full addresses, each row breaks one condition: no address, no model, and a
  // connection type other than service browsing. A null `uri` means that no address is expected.
  const struct {
    CFStringRef type;
    const char *address, *vendor, *model;
    const char* uri;
  } cases[] = {
      {kRendezvousConnectionType, "10.0.0.9", "Varnholt", "Disc Jet 2",
       "socket://10.0.0.9?vendor=Varnholt&product=Disc%20Jet%202"},
      // A name cannot add a parameter of its own.
      {kRendezvousConnectionType, "10.0.0.9", "V&product=X", "M", "socket://10.0.0.9?vendor=V%26product%3DX&product=M"},
      {kRendezvousConnectionType, nullptr, "Varnholt", "Disc Jet 2", nullptr},
      {kRendezvousConnectionType, "10.0.0.9", "Varnholt", nullptr, nullptr},
      {kSocketConnectionType, "10.0.0.9", "Varnholt", "Disc Jet 2", nullptr},
  };
  for (const auto& c : cases) {
    CFMutableDictionaryRef params =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // Without an address the key is left out altogether, so the lookup in the parameters finds
    // nothing.
    if (c.address) CFDictionarySetValue(params, kIPAddressParam, TRVCFOwner<CFStringRef>(NewText(c.address)));
    const void* keys[] = {kConnectionTypeProp, kServiceNameProp, kParamsProp};
    const void* values[] = {c.type, CFSTR("PRINT"), params};
    TRVCFOwner<CFDictionaryRef> spec(
        CFDictionaryCreate(nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // The spec's dictionary retains the parameters, so they stay alive until the service info has
    // been made from it.
    CFRelease(params);
    ADMServiceInfo* info = ADMServiceInfo::newServiceInfoWithSpec(spec);
    ASSERT_NE(info, nullptr);
    // The temporary owner lives until the end of the statement, long enough for the setter. A
    // missing vendor or model is simply never set.
    if (c.vendor) info->setVendorName(TRVCFOwner<CFStringRef>(NewText(c.vendor)));
    if (c.model) info->setModelName(TRVCFOwner<CFStringRef>(NewText(c.model)));
    TRVCFOwner<CFStringRef> uri(ADMDMFStatusServiceCreator::copySocketURIFromServiceInfo(info));
    // Text() turns a null result into "", which stands for no URI on both sides of the comparison.
    EXPECT_EQ(Text(uri.get()), c.uri ? c.uri : "") << (c.model ? c.model : "no model");
    info->release();
  }
}

}  // namespace
