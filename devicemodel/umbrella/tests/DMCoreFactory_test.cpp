// The factory hub: functional factories register through its notification
// (posted once), the class registered last for an identifier wins, and
// service infos from URIs.
#include <TRVDeviceModel/DMCapabilitiesInfoProviderImp.h>
#include <TRVDeviceModel/DMScanFactoryImp.h>
#include <TRVDeviceModel/DMStatusServices.h>
#include <TRVDeviceModel/TRVDeviceModel.h>

#include <Core/DMServiceResolver.h>
#include <Core/DMXML.h>

#include <gtest/gtest.h>

#include <CoreFoundation/CFNotificationCenter.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace {

// Two status factories; a third class without an identifier.
class AFirstStatusFactory : public ADMFunctionalFactory {
 public:
  CFStringRef interfaceID() override { return kStatusInterfaceID; }
  objc::Object* newInterfaceForProtocol(const objc::Protocol*, ADMServiceInfo*) override { return nullptr; }
};
// Inherits the STATUS identifier, so it competes with its base class for one entry in the map.
class ASecondStatusFactory : public AFirstStatusFactory {};
// Its null identifier takes the path on which addFunctionalFactoryClass() files nothing.
class ANamelessFactory : public AFirstStatusFactory {
 public:
  CFStringRef interfaceID() override { return nullptr; }
};
OBJC_REGISTER_CLASS(kFirst, {"AFirstStatusFactory",
                             "ADMFunctionalFactory",
                             []() -> objc::Object* { return new AFirstStatusFactory(); },
                             {},
                             {}});
OBJC_REGISTER_CLASS(kSecond, {"ASecondStatusFactory",
                              "AFirstStatusFactory",
                              []() -> objc::Object* { return new ASecondStatusFactory(); },
                              {},
                              {}});
OBJC_REGISTER_CLASS(
    kNameless,
    {"ANamelessFactory", "AFirstStatusFactory", []() -> objc::Object* { return new ANamelessFactory(); }, {}, {}});

// Counts the posts; its address also serves as the observer's identity when adding and removing.
std::atomic<int> gPosted{0};

// What the functional factories do when they load: listen, and register
// on the hub that posted.
void Register(CFNotificationCenterRef, void*, CFStringRef, const void* hub, CFDictionaryRef) {
  ++gPosted;
  EXPECT_EQ(hub, static_cast<objc::Object*>(ADMCoreFactory::hub()));
  // Runs inside interfacesMap(), on the thread that holds the hub's lock, so these calls also test
  // re-entry. The order decides the outcome: the second class replaces the first under STATUS, and
  // the third is dropped.
  ADMCoreFactory::addFunctionalFactoryClass(objc::objc_getClass("AFirstStatusFactory"));
  ADMCoreFactory::addFunctionalFactoryClass(objc::objc_getClass("ASecondStatusFactory"));
  ADMCoreFactory::addFunctionalFactoryClass(objc::objc_getClass("ANamelessFactory"));
}

// Needs a hub whose map has not been built yet in this process, because the notification is posted
// just then. A test placed earlier that touched the map would leave gPosted at 0.
TEST(FactoryHub, RegistrationIsPostedOnceAndTheLastClassWins) {
  // The observer has to be in place before the first request for a factory, which builds the map
  // and posts.
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &gPosted, Register,
                                  kDMRegisterFunctionalFactoriesNotification, nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  ADMFunctionalFactory* status = ADMCoreFactory::newStatusFactory();
  ASSERT_NE(status, nullptr);
  EXPECT_NE(dynamic_cast<ASecondStatusFactory*>(status), nullptr);
  status->release();
  EXPECT_EQ(ADMCoreFactory::newFactoryNamed(kPrintInterfaceID), nullptr);
  EXPECT_EQ(ADMCoreFactory::newConfigureFactory(), nullptr);
  // STATUS holds one class although two were filed for it, and SCAN comes from the registration
  // ADMScanFactory makes for itself at load.
  EXPECT_EQ(CFDictionaryGetCount(ADMCoreFactory::interfacesMap()), 2) << "the status factory and the scan factory";
  EXPECT_EQ(gPosted, 1);
  // The map holds the front's class, ADMScanFactory, but creating an object of it yields the
  // concrete class.
  objc::Object* scan = ADMCoreFactory::newFactoryNamed(kScanInterfaceID);
  ASSERT_NE(scan, nullptr);
  EXPECT_STREQ(objc::class_getName(scan->getClass()), "ADMScanFactoryImp");
  scan->release();
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &gPosted);
}

TEST(FactoryHub, ServiceInfosAndTheDataChannelFactory) {
  CFStringRef uri = CFSTR("socket://10.0.0.5:9100/");
  ADMServiceInfo* plain = ADMCoreFactory::newServiceInfoWithURI(uri);
  ADMServiceInfo* marvish = ADMCoreFactory::newServiceInfoWithMarvishURI(uri);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(marvish, nullptr);
  // Two separate objects made from one URI count as the same service.
  EXPECT_TRUE(plain->isEqualToServiceInfo(marvish));
  EXPECT_TRUE(CFEqual(plain->deviceClass(), kPrinterDeviceClass));
  // A URI that cannot be turned into a service info gives null, not an object without content.
  EXPECT_EQ(ADMCoreFactory::newServiceInfoWithURI(CFSTR("usb://Acme/Jet?serial=1")), nullptr);
  plain->release();
  marvish->release();
  ADMDataChannelFactory* channels = ADMCoreFactory::newDataChannelFactory();
  ASSERT_NE(channels, nullptr);
  EXPECT_TRUE(CFEqual(ADMDataChannelFactory::interfaceID(), CFSTR("DATA_CHANNEL")));
  channels->release();
  EXPECT_EQ(ADMCoreFactory::newDeviceIDServiceFactory(), nullptr) << "outside the system";
}

// Gives an empty string for null and for values that are not strings, so a missing text shows up
// as a mismatch and not as a crash.
std::string Text(CFTypeRef s) {
  char buffer[256] = "";
  if (s && CFGetTypeID(s) == CFStringGetTypeID()) {
    CFStringGetCString(static_cast<CFStringRef>(s), buffer, sizeof buffer, kCFStringEncodingUTF8);
  }
  return buffer;
}

// The texts of an array (released), sorted.
std::vector<std::string> Sorted(CFArrayRef array) {
  // Takes over the caller's reference, so the result of a copy method can be passed straight in.
  // Null gives an empty list. Sorting is needed because the types and channels come out in the
  // order of a set.
  std::vector<std::string> texts;
  for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i)
    texts.push_back(Text(CFArrayGetValueAtIndex(array, i)));
  if (array) CFRelease(array);
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The factory starts with its two default types; then each case replaces them, so no case sees the
// types of the one before.
TEST(ScanFactory, ChannelsOfTheSupportedDeviceTypes) {
  ADMScanFactory* factory = ADMCoreFactory::newScanFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(Sorted(factory->copySupportedDeviceTypes()),
            (std::vector<std::string>{"com.qv.scan.aio", "com.qv.scan.kestrune"}));
  struct Case {
    std::vector<CFStringRef> types;
    std::vector<std::string> channels;
  };
  // The first row gives one channel for each of its two types. The fax type is not in the table
  // and gives none, and an empty list clears the set.
  const Case cases[] = {
      {{CFSTR("com.qv.scan.kestrune"), CFSTR("com.qv.scan.aio")}, {"QV-Kestrune", "Scan"}},
      {{CFSTR("com.qv.print.aio")}, {"Print"}},
      {{CFSTR("com.qv.fax")}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    CFArrayRef types = CFArrayCreate(nullptr, reinterpret_cast<const void**>(const_cast<CFStringRef*>(c.types.data())),
                                     static_cast<CFIndex>(c.types.size()), &kCFTypeArrayCallBacks);
    factory->setSupportedDeviceTypes(types);
    // Can be released at once: the factory's set retains the strings and does not keep the array.
    CFRelease(types);
    EXPECT_EQ(Sorted(factory->copyChannelNamesToDiscover()), c.channels) << c.types.size() << " types";
  }
  // The concrete factory leaves this operation to its front, which raises the error.
  EXPECT_THROW(factory->newInterfaceForProtocol(nullptr, nullptr), objc::NSException) << "no interfaces by protocol";
  factory->release();
}

// Writes down the events in order and checks that the delegate is handed the factory itself as the
// discovery, although the test passes null to the factory's methods.
class Reports : public ADMDiscoveryDelegate {
 public:
  void discoveryDidFindService(ADMDiscovery* discovery, ADMServiceInfo*) override { Add("found", discovery); }
  void discoveryDidRemoveService(ADMDiscovery* discovery, ADMServiceInfo*) override { Add("removed", discovery); }
  std::vector<std::string> list;
  ADMDiscovery* factory = nullptr;

 private:
  void Add(const char* what, ADMDiscovery* discovery) {
    list.push_back(what);
    EXPECT_EQ(discovery, factory);
  }
};

// The observer pointer is the counter itself, so it must stay alive as long as the observation.
void CountPosted(CFNotificationCenterRef, void* count, CFStringRef, const void*, CFDictionaryRef) {
  ++*static_cast<int*>(count);
}

// A device that two channels find is reported found once, and removed each
// time a channel loses it; a new discovery reports it again; outside a
// discovery every event is reported.
TEST(ScanFactory, ADeviceFoundOnTwoChannelsIsReportedOnce) {
  ADMScanFactory* factory = ADMCoreFactory::newScanFactory();
  ASSERT_NE(factory, nullptr);
  Reports reports;
  // Set before the first event, because Add() compares against it.
  reports.factory = factory;
  factory->setDelegate(&reports);
  int posted = 0;
  // Naming the factory as the object limits the count to notifications sent by this factory.
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &posted, CountPosted,
                                  kDMDiscoveryDidFindServiceNotification, static_cast<objc::Object*>(factory),
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  // The same device as the two channels' sessions announce it.
  ADMServiceInfo* onScan = ADMCoreFactory::newServiceInfoWithURI(CFSTR("socket://10.0.0.7:9100/"));
  // Differs from the other URI just in the case of its scheme, so the two are distinct objects
  // that compare equal. The assertion below secures this, as the filtering would not be tested
  // otherwise.
  ADMServiceInfo* onKestrune = ADMCoreFactory::newServiceInfoWithURI(CFSTR("SOCKET://10.0.0.7:9100/"));
  ASSERT_TRUE(onScan && onKestrune && onScan->isEqualToServiceInfo(onKestrune));

  factory->discoveryWillStart(nullptr);
  factory->discoveryDidFindService(nullptr, onScan);
  factory->discoveryDidFindService(nullptr, onKestrune);
  EXPECT_EQ(reports.list, (std::vector<std::string>{"found"}));
  EXPECT_EQ(posted, 1) << "one notification too";
  // The first removal erases the one entry held. The second finds nothing to erase but is reported
  // all the same, which makes two "removed" for one "found".
  factory->discoveryDidRemoveService(nullptr, onScan);
  factory->discoveryDidRemoveService(nullptr, onKestrune);
  EXPECT_EQ(reports.list, (std::vector<std::string>{"found", "removed", "removed"}));
  // Found again, since the removal emptied the list. The stop and start that follow drop this
  // entry, so the next find is reported too.
  factory->discoveryDidFindService(nullptr, onScan);
  factory->discoveryDidStop(nullptr);
  factory->discoveryWillStart(nullptr);
  factory->discoveryDidFindService(nullptr, onKestrune);
  factory->discoveryDidStop(nullptr);
  // The discovery has stopped and there is no list, so both finds of the same object come through.
  factory->discoveryDidFindService(nullptr, onScan);
  factory->discoveryDidFindService(nullptr, onScan);
  // Seven events: one found, two removed, one found again, one in the second discovery and two
  // after its stop.
  EXPECT_EQ(reports.list,
            (std::vector<std::string>{"found", "removed", "removed", "found", "found", "found", "found"}));

  // The counter and the delegate live on this test's stack, so both are detached before it
  // returns.
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &posted);
  factory->setDelegate(nullptr);
  onScan->release();
  onKestrune->release();
  factory->release();
}

// The capabilities provider, over model fixtures and a status factory that
// answers from the fixture below; it comes after the hub's tests, which
// see the hub before any registration.
struct Device {
  // An owned reference: whoever sets it retains it, and the test or TearDown() releases it.
  CFTypeRef region = nullptr;  // what the printer gives, or none
  std::vector<std::string> identifiers;
  std::map<std::string, std::string> selectability;
  // Count the questions that reach the device, which shows whether the provider holds an answer or
  // asks again.
  int regionAsked = 0, suppliesAsked = 0;
} gDevice;

class AFixtureDeviceStatus : public objc::Object, public ADMDeviceStatus {
 public:
  // Counts the question even when there is no region to give. The caller gets its own reference,
  // apart from the one in gDevice.
  CFTypeRef copyRegionCode() override {
    ++gDevice.regionAsked;
    return gDevice.region ? CFRetain(gDevice.region) : nullptr;
  }
};

class AFixtureSuppliesStatus : public objc::Object, public ADMSuppliesStatus {
 public:
  CFArrayRef copySuppliesIdentifiers() override {
    ++gDevice.suppliesAsked;
    // No identifiers means null here, not an empty array.
    if (gDevice.identifiers.empty()) return nullptr;
    CFMutableArrayRef ids = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const std::string& id : gDevice.identifiers) {
      CFStringRef text = CFStringCreateWithCString(nullptr, id.c_str(), kCFStringEncodingUTF8);
      CFArrayAppendValue(ids, text);
      CFRelease(text);
    }
    return ids;
  }
  // Null for an identifier the fixture does not list. The text is handed out as stored, spaces and
  // line ends included, so trimming is left to the provider.
  CFStringRef copySupplySelectabilityForIdentifier(CFTypeRef identifier) override {
    auto found = gDevice.selectability.find(Text(identifier));
    if (found == gDevice.selectability.end()) return nullptr;
    return CFStringCreateWithCString(nullptr, found->second.c_str(), kCFStringEncodingUTF8);
  }
};

class AFixtureStatusFactory : public ADMFunctionalFactory {
 public:
  CFStringRef interfaceID() override { return kStatusInterfaceID; }
  // Protocols are told apart by pointer, and an unknown one gets null. The check on service makes
  // sure that the provider passes its service along.
  objc::Object* newInterfaceForProtocol(const objc::Protocol* protocol, ADMServiceInfo* service) override {
    EXPECT_NE(service, nullptr);
    if (protocol == ADMDeviceStatus::protocol()) return new AFixtureDeviceStatus();
    if (protocol == ADMSuppliesStatus::protocol()) return new AFixtureSuppliesStatus();
    return nullptr;
  }
};
OBJC_REGISTER_CLASS(kFixtureStatus, {"AFixtureStatusFactory",
                                     "ADMFunctionalFactory",
                                     []() -> objc::Object* { return new AFixtureStatusFactory(); },
                                     {},
                                     {}});

// The caller owns the node and releases it; the text is needed just for parsing.
ADMInfo* NewNode(const char* xml) {
  CFStringRef text = CFStringCreateWithCString(nullptr, xml, kCFStringEncodingUTF8);
  ADMInfo* node = ADMXMLParserFactory::defaultFactory()->newInfoFromString(text);
  CFRelease(text);
  return node;
}

// Region 1 is the default and has a number padded with spaces, the supply of region 2 has no
// number at all, and region 3 is the plain case. The cases below depend on these differences.
const char* kRegionalized =
    "<Capabilities><SupplyInfo><Regions regionalized=\"true\" default=\"1\">"
    "<Region code=\"1\"><Supply name=\"Cyan\" selectabilityNumber=\"11\"/>"
    "<Supply name=\"Black\" selectabilityNumber=\" 12 \"/></Region>"
    "<Region code=\"2\"><Supply name=\"Nameless\"/></Region>"
    "<Region code=\"3\"><Supply name=\"Magenta\" selectabilityNumber=\"31\"/></Region>"
    "</Regions></SupplyInfo></Capabilities>";
// Has no "regionalized" attribute, so the provider is expected to answer without asking the device
// for its region.
const char* kOneRegion =
    "<Capabilities><SupplyInfo><Regions default=\"5\"><Region code=\"5\">"
    "<Supply name=\"Yellow\" selectabilityNumber=\"51\"/></Region></Regions></SupplyInfo></Capabilities>";
const char* kNoSupplies = "<Capabilities><Other/></Capabilities>";
// Maps the numbers 12 to 7 and 31 to 9. There is no entry for 99, which the failing platform code
// case uses.
const char* kStatusInterface =
    "<FunctionalInterface name=\"status\"><SpecificInfo><SupplyPlatformMap>"
    "<SupplySelectability number=\"12\">7</SupplySelectability>"
    "<SupplySelectability number=\"31\">9</SupplySelectability>"
    "</SupplyPlatformMap></SpecificInfo></FunctionalInterface>";

// A provider whose model information is a fixture.
class AFixtureProvider : public ADMCapabilitiesInfoProviderImp {
 public:
  // Feeds the provider fixed sections through the two overrides below, so the results do not
  // depend on any installed model.
  AFixtureProvider(ADMServiceInfo* service, const char* capabilities)
      : ADMCapabilitiesInfoProviderImp(service), capabilities_(NewNode(capabilities)) {
    ADMInfo* status = NewNode(kStatusInterface);
    status_ = ADMFunctionalInfo::newWithInfo(status, CFSTR("IP"));
    status->release();
  }
  ~AFixtureProvider() override {
    capabilities_->release();
    status_->release();
  }
  // Both overrides lend their pointer: the fixture keeps ownership and releases the nodes in its
  // destructor.
  ADMInfo* capabilitiesInfo() override { return capabilities_; }
  ADMFunctionalInfo* functionalInfo() override { return status_; }

 private:
  ADMInfo* capabilities_;
  ADMFunctionalInfo* status_;
};

int LastError(ADMCapabilitiesInfoProvider* provider) {
  CFDictionaryRef error = provider->copyLastError();
  // A value that no case expects, so a number that could not be read does not pass for error 0.
  int code = -99;
  // The number belongs to the dictionary, so it is read before the dictionary is released.
  CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(error, kDMErrorCode)), kCFNumberIntType, &code);
  CFRelease(error);
  return code;
}

// Releases the items as it goes, so a list must not be used after being passed in. Each one
// becomes name/number, as in "Magenta/31", with the number untrimmed.
std::vector<std::string> Names(std::vector<ADMSupplyInfoItem*> items) {
  std::vector<std::string> names;
  for (ADMSupplyInfoItem* item : items) {
    names.push_back(Text(item->localizedMarketingName()) + "/" + Text(item->selectabilityNumber()));
    item->release();
  }
  return names;
}

class CapabilitiesProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    // Takes over the STATUS entry from the classes of the hub tests. Repeating it before each test
    // just sets the same entry again.
    ADMCoreFactory::addFunctionalFactoryClass(objc::objc_getClass("AFixtureStatusFactory"));
    service_ = ADMCoreFactory::newServiceInfoWithURI(CFSTR("socket://10.0.0.7:9100/"));
    ASSERT_NE(service_, nullptr);
    gDevice = Device();
  }
  // Releases a region that the test has left in place; a test that releases it itself has to set
  // it to null.
  void TearDown() override {
    if (gDevice.region) CFRelease(gDevice.region);
    service_->release();
  }
  ADMServiceInfo* service_ = nullptr;
};

TEST_F(CapabilitiesProvider, SuppliesByRegionAndTheirErrors) {
  struct Case {
    const char* what;
    const char* capabilities;
    CFTypeRef region;
    std::vector<std::string> supplies;
    int error, regionAsked;
  };
  // Region 3 has its own entry. Region 9 has none and falls back to region 1, where " 12 " keeps
  // its spaces. Region 2 exists, so there is no fallback, but its one supply has no number and is
  // left out: error 1. A device that gives no region leads to error 2.
  const Case cases[] = {
      {"the device's region", kRegionalized, CFSTR("3"), {"Magenta/31"}, 0, 1},
      {"a region without an entry takes the default", kRegionalized, CFSTR("9"), {"Cyan/11", "Black/ 12 "}, 0, 1},
      {"a region whose supplies are all left out", kRegionalized, CFSTR("2"), {}, 1, 1},
      {"no region from the device", kRegionalized, nullptr, {}, 2, 1},
      {"not regionalized: region 0, else the default, never the device", kOneRegion, CFSTR("3"), {"Yellow/51"}, 0, 0},
      {"no supplies section", kNoSupplies, CFSTR("3"), {}, 1, 0},
  };
  for (const Case& c : cases) {
    // Resets the counters, so that regionAsked covers this case alone.
    gDevice = Device();
    gDevice.region = c.region ? CFRetain(c.region) : nullptr;
    auto* provider = new AFixtureProvider(service_, c.capabilities);
    EXPECT_EQ(LastError(provider), 0) << "before any request";
    EXPECT_EQ(Names(provider->copySupportedSupplies()), c.supplies) << c.what;
    EXPECT_EQ(LastError(provider), c.error) << c.what;
    // The second request must give the same list while the count below stays at 1 or 0: even the
    // answer "no region" is not asked for again.
    EXPECT_EQ(Names(provider->copySupportedSupplies()), c.supplies) << c.what;
    EXPECT_EQ(gDevice.regionAsked, c.regionAsked) << c.what << ": a region given, or none, is held";
    provider->release();
    if (gDevice.region) CFRelease(gDevice.region);
    // Keeps TearDown() from releasing the region a second time.
    gDevice.region = nullptr;
  }
}

TEST_F(CapabilitiesProvider, PlatformCodeFromTheLastSupplyTheDeviceReports) {
  // With region 3 the model's last supply is Magenta, number 31, which the second case falls back
  // on.
  gDevice.region = CFRetain(CFSTR("3"));
  struct Case {
    const char* what;
    std::vector<std::string> identifiers;
    std::map<std::string, std::string> selectability;
    int code;  // -1: none
  };
  // In the first case the last identifier is "b": " 12\n" is trimmed to 12, which maps to 7,
  // whereas "a" would have given 9. With nothing from the device, 31 from the model gives 9. The
  // number 99 is not in the map, so there is no code and the error is 1.
  const Case cases[] = {
      {"the last identifier's selectability, trimmed", {"a", "b"}, {{"a", "31"}, {"b", " 12\n"}}, 7},
      {"nothing from the device: the model's last supply", {}, {}, 9},
      {"a selectability the map does not hold", {"a"}, {{"a", "99"}}, -1},
  };
  for (const Case& c : cases) {
    gDevice.identifiers = c.identifiers;
    gDevice.selectability = c.selectability;
    // Set back for each case, as gDevice is not replaced as a whole here and the region stays.
    gDevice.suppliesAsked = 0;
    auto* provider = new AFixtureProvider(service_, kRegionalized);
    CFNumberRef code = provider->copySuppliesPlatformCode();
    if (c.code < 0) {
      EXPECT_EQ(code, nullptr) << c.what;
      EXPECT_EQ(LastError(provider), 1) << c.what;
    } else {
      ASSERT_NE(code, nullptr) << c.what;
      int value = 0;
      CFNumberGetValue(code, kCFNumberIntType, &value);
      EXPECT_EQ(value, c.code) << c.what;
      EXPECT_EQ(LastError(provider), 0) << c.what;
      CFRelease(code);
      // The first reference is already released, so this also shows that the provider keeps one of
      // its own.
      code = provider->copySuppliesPlatformCode();
      EXPECT_EQ(gDevice.suppliesAsked, 1) << c.what << ": the code found is held";
      CFRelease(code);
    }
    provider->release();
  }
  // A success after a failure sets the error back to 0.
  auto* provider = new AFixtureProvider(service_, kNoSupplies);
  // Brings about the failure first: without a supplies section the list is empty and the error is
  // 1.
  EXPECT_TRUE(Names(provider->copySupportedSupplies()).empty());
  EXPECT_EQ(LastError(provider), 1);
  // The code needs just the device's number 31 and the map in the status section, so it is found
  // although this model lists no supplies.
  gDevice.identifiers = {"a"};
  gDevice.selectability = {{"a", "31"}};
  CFNumberRef code = provider->copySuppliesPlatformCode();
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(LastError(provider), 0);
  CFRelease(code);
  provider->release();
}

// A service whose model is unknown has no capabilities section; the
// front gives the concrete provider and none without a service.
TEST_F(CapabilitiesProvider, AServiceWithoutAModelHasNoCapabilities) {
  // Without a service the front returns null, so there is no provider to ask for an error.
  EXPECT_EQ(ADMCapabilitiesInfoProvider::newWithServiceInfo(nullptr), nullptr);
  ADMCapabilitiesInfoProvider* provider = ADMCapabilitiesInfoProvider::newWithServiceInfo(service_);
  ASSERT_NE(provider, nullptr);
  EXPECT_NE(dynamic_cast<ADMCapabilitiesInfoProviderImp*>(provider), nullptr);
  // The very same object, not an equal copy.
  EXPECT_EQ(provider->serviceInfo(), service_);
  EXPECT_FALSE(provider->isAvailable());
  EXPECT_TRUE(Names(provider->copySupportedSupplies()).empty());
  // A missing capabilities section gives the same error as a section without supplies.
  EXPECT_EQ(LastError(provider), 1);
  provider->release();
}

}  // namespace
