// The factory hub: functional factories register through its notification
// (posted once), the class registered last for an identifier wins, and
// service infos from URIs.
#include <TRVDeviceModel/DMScanFactoryImp.h>
#include <TRVDeviceModel/TRVDeviceModel.h>

#include <gtest/gtest.h>

#include <CoreFoundation/CFNotificationCenter.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

// Two status factories; a third class without an identifier.
class AFirstStatusFactory : public ADMFunctionalFactory {
 public:
  CFStringRef interfaceID() override { return kStatusInterfaceID; }
  objc::Object* newInterfaceForProtocol(const objc::Protocol*, ADMServiceInfoImp*) override { return nullptr; }
};
class ASecondStatusFactory : public AFirstStatusFactory {};
class ANamelessFactory : public AFirstStatusFactory {
 public:
  CFStringRef interfaceID() override { return nullptr; }
};
OBJC_REGISTER_CLASS(kFirst, {"AFirstStatusFactory", "ADMFunctionalFactory",
                             []() -> objc::Object* { return new AFirstStatusFactory(); }, {}, {}});
OBJC_REGISTER_CLASS(kSecond, {"ASecondStatusFactory", "AFirstStatusFactory",
                              []() -> objc::Object* { return new ASecondStatusFactory(); }, {}, {}});
OBJC_REGISTER_CLASS(kNameless, {"ANamelessFactory", "AFirstStatusFactory",
                                []() -> objc::Object* { return new ANamelessFactory(); }, {}, {}});

std::atomic<int> gPosted{0};

// What the functional factories do when they load: listen, and register
// on the hub that posted.
void Register(CFNotificationCenterRef, void*, CFStringRef, const void* hub, CFDictionaryRef) {
  ++gPosted;
  EXPECT_EQ(hub, static_cast<objc::Object*>(ADMCoreFactory::hub()));
  ADMCoreFactory::addFunctionalFactoryClass(objc::objc_getClass("AFirstStatusFactory"));
  ADMCoreFactory::addFunctionalFactoryClass(objc::objc_getClass("ASecondStatusFactory"));
  ADMCoreFactory::addFunctionalFactoryClass(objc::objc_getClass("ANamelessFactory"));
}

TEST(FactoryHub, RegistrationIsPostedOnceAndTheLastClassWins) {
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &gPosted, Register,
                                  kDMRegisterFunctionalFactoriesNotification, nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  ADMFunctionalFactory* status = ADMCoreFactory::newStatusFactory();
  ASSERT_NE(status, nullptr);
  EXPECT_NE(dynamic_cast<ASecondStatusFactory*>(status), nullptr);
  status->release();
  EXPECT_EQ(ADMCoreFactory::newFactoryNamed(kPrintInterfaceID), nullptr);
  EXPECT_EQ(ADMCoreFactory::newConfigureFactory(), nullptr);
  EXPECT_EQ(CFDictionaryGetCount(ADMCoreFactory::interfacesMap()), 2) << "the status factory and the scan factory";
  EXPECT_EQ(gPosted, 1);
  objc::Object* scan = ADMCoreFactory::newFactoryNamed(kScanInterfaceID);
  ASSERT_NE(scan, nullptr);
  EXPECT_STREQ(objc::class_getName(scan->getClass()), "ADMScanFactoryImp");
  scan->release();
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &gPosted);
}

TEST(FactoryHub, ServiceInfosAndTheDataChannelFactory) {
  CFStringRef uri = CFSTR("socket://10.0.0.5:9100/");
  ADMServiceInfoImp* plain = ADMCoreFactory::newServiceInfoWithURI(uri);
  ADMServiceInfoImp* marvish = ADMCoreFactory::newServiceInfoWithMarvishURI(uri);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(marvish, nullptr);
  EXPECT_TRUE(plain->isEqualToServiceInfo(marvish));
  EXPECT_TRUE(CFEqual(plain->deviceClass(), kPrinterDeviceClass));
  EXPECT_EQ(ADMCoreFactory::newServiceInfoWithURI(CFSTR("usb://Acme/Jet?serial=1")), nullptr);
  plain->release();
  marvish->release();
  ADMDataChannelFactory* channels = ADMCoreFactory::newDataChannelFactory();
  ASSERT_NE(channels, nullptr);
  EXPECT_TRUE(CFEqual(ADMDataChannelFactory::interfaceID(), CFSTR("DATA_CHANNEL")));
  channels->release();
  EXPECT_EQ(ADMCoreFactory::newDeviceIDServiceFactory(), nullptr) << "outside the system";
}

std::string Text(CFTypeRef s) {
  char buffer[256] = "";
  if (s && CFGetTypeID(s) == CFStringGetTypeID()) {
    CFStringGetCString(static_cast<CFStringRef>(s), buffer, sizeof buffer, kCFStringEncodingUTF8);
  }
  return buffer;
}

// The texts of an array (released), sorted.
std::vector<std::string> Sorted(CFArrayRef array) {
  std::vector<std::string> texts;
  for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i) texts.push_back(Text(CFArrayGetValueAtIndex(array, i)));
  if (array) CFRelease(array);
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(ScanFactory, ChannelsOfTheSupportedDeviceTypes) {
  ADMScanFactory* factory = ADMCoreFactory::newScanFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(Sorted(factory->copySupportedDeviceTypes()),
            (std::vector<std::string>{"com.qv.scan.aio", "com.qv.scan.kestrune"}));
  struct Case {
    std::vector<CFStringRef> types;
    std::vector<std::string> channels;
  };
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
    CFRelease(types);
    EXPECT_EQ(Sorted(factory->copyChannelNamesToDiscover()), c.channels) << c.types.size() << " types";
  }
  EXPECT_THROW(factory->newInterfaceForProtocol(nullptr, nullptr), objc::NSException) << "no interfaces by protocol";
  factory->release();
}

class Reports : public ADMDiscoveryDelegate {
 public:
  void discoveryDidFindService(ADMDiscovery* discovery, ADMServiceInfoImp*) override { Add("found", discovery); }
  void discoveryDidRemoveService(ADMDiscovery* discovery, ADMServiceInfoImp*) override { Add("removed", discovery); }
  std::vector<std::string> list;
  ADMDiscovery* factory = nullptr;

 private:
  void Add(const char* what, ADMDiscovery* discovery) {
    list.push_back(what);
    EXPECT_EQ(discovery, factory);
  }
};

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
  reports.factory = factory;
  factory->setDelegate(&reports);
  int posted = 0;
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &posted, CountPosted,
                                  kDMDiscoveryDidFindServiceNotification, static_cast<objc::Object*>(factory),
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  // The same device as the two channels' sessions announce it.
  ADMServiceInfoImp* onScan = ADMCoreFactory::newServiceInfoWithURI(CFSTR("socket://10.0.0.7:9100/"));
  ADMServiceInfoImp* onKestrune = ADMCoreFactory::newServiceInfoWithURI(CFSTR("SOCKET://10.0.0.7:9100/"));
  ASSERT_TRUE(onScan && onKestrune && onScan->isEqualToServiceInfo(onKestrune));

  factory->discoveryWillStart(nullptr);
  factory->discoveryDidFindService(nullptr, onScan);
  factory->discoveryDidFindService(nullptr, onKestrune);
  EXPECT_EQ(reports.list, (std::vector<std::string>{"found"}));
  EXPECT_EQ(posted, 1) << "one notification too";
  factory->discoveryDidRemoveService(nullptr, onScan);
  factory->discoveryDidRemoveService(nullptr, onKestrune);
  EXPECT_EQ(reports.list, (std::vector<std::string>{"found", "removed", "removed"}));
  factory->discoveryDidFindService(nullptr, onScan);
  factory->discoveryDidStop(nullptr);
  factory->discoveryWillStart(nullptr);
  factory->discoveryDidFindService(nullptr, onKestrune);
  factory->discoveryDidStop(nullptr);
  factory->discoveryDidFindService(nullptr, onScan);
  factory->discoveryDidFindService(nullptr, onScan);
  EXPECT_EQ(reports.list, (std::vector<std::string>{"found", "removed", "removed", "found", "found", "found", "found"}));

  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &posted);
  factory->setDelegate(nullptr);
  onScan->release();
  onKestrune->release();
  factory->release();
}

}  // namespace
