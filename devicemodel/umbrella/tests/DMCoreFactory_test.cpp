// The factory hub: functional factories register through its notification
// (posted once), the class registered last for an identifier wins, and
// service infos from URIs.
#include <TRVDeviceModel/TRVDeviceModel.h>

#include <gtest/gtest.h>

#include <CoreFoundation/CFNotificationCenter.h>

#include <atomic>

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
  EXPECT_EQ(CFDictionaryGetCount(ADMCoreFactory::interfacesMap()), 1);
  EXPECT_EQ(gPosted, 1);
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

}  // namespace
