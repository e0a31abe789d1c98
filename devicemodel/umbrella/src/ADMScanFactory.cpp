// The scan discovery factory's front and its registration with the hub.
#include <TRVDeviceModel/DMCoreFactory.h>
#include <TRVDeviceModel/DMScanFactoryImp.h>

#include <CoreFoundation/CFNotificationCenter.h>

#include "DMUnrecognized.h"

namespace {

// A new object of the front's class is the concrete factory.
OBJC_REGISTER_CLASS(kADMScanFactory, {"ADMScanFactory",
                                      "ADMDiscoveringFactory",
                                      []() -> objc::Object* {
                                        return objc::class_createInstance(objc::objc_getClass("ADMScanFactoryImp"));
                                      },
                                      {},
                                      {}});

// Files the front's class on the hub that posted, once.
void RegisterFactory(CFNotificationCenterRef center, void* observer, CFStringRef name, const void*, CFDictionaryRef) {
  CFNotificationCenterRemoveObserver(center, observer, name, nullptr);
  ADMCoreFactory::addFunctionalFactoryClass(objc::objc_getClass("ADMScanFactory"));
}

// When the library loads: listen for the hub's registration notification.
const bool kObserving = [] {
  static int observer;
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &observer, RegisterFactory,
                                  kDMRegisterFunctionalFactoriesNotification, nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  return true;
}();

}  // namespace

CFStringRef ADMScanFactory::interfaceID() { return CFSTR("SCAN"); }

objc::Object* ADMScanFactory::newInterfaceForProtocol(const objc::Protocol*, ADMServiceInfo*) {
  dmumbrella::RaiseUnrecognized("ADMScanFactory", "interfaceForProtocol:serviceInfo:");
}

CFArrayRef ADMScanFactory::copyChannelNamesToDiscover() {
  dmumbrella::RaiseUnrecognized("ADMScanFactory", "channelNamesToDiscover");
}

void ADMScanFactory::setSupportedDeviceTypes(CFArrayRef) {
  dmumbrella::RaiseUnrecognized("ADMScanFactory", "setSupportedDeviceTypes:");
}

CFArrayRef ADMScanFactory::copySupportedDeviceTypes() {
  dmumbrella::RaiseUnrecognized("ADMScanFactory", "supportedDeviceTypes");
}
