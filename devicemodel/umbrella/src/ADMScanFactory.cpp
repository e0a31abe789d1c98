// The scan discovery factory's front and its registration with the hub.
#include <TRVDeviceModel/DMCoreFactory.h>
#include <TRVDeviceModel/DMScanFactoryImp.h>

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

// Filed on the hub when it asks for the factories.
const bool kRegistered = ADMCoreFactory::addFunctionalFactoryClassWhenAsked("ADMScanFactory");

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
