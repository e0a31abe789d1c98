// The data-channel factory's front: its channel names, and a new factory
// that is the concrete one.
#include "channels/ADMChannelFactoryImp.h"
#include <Core/DMLog.h>

extern "C" {
// Supplies the channel names and the front class through which callers obtain a data-channel
// factory. Both ways of creating one here, by the registered class and by newDataChannelFactory,
// make an ADMChannelFactoryImp, which overrides the discovery and channel-making operations below.
// The versions here log that the operation is missing and return null where a result is expected.
const CFStringRef kDMPrintChannelName = CFSTR("Print");
const CFStringRef kDMConfigUploadChannelName = CFSTR("QV-CONFIGURATION-UPLOAD");
const CFStringRef kDMConfigDownloadChannelName = CFSTR("QV-CONFIGURATION-DOWNLOAD");
const CFStringRef kDMScanChannelName = CFSTR("Scan");
const CFStringRef kDMEchoChannelName = CFSTR("Echo");
const CFStringRef kDMEWSChannelName = CFSTR("Embedded Web Server");
const CFStringRef kDMTMLChannelName = CFSTR("TML");
}

namespace {

// Creating the front's class answers the concrete factory.
OBJC_REGISTER_CLASS(kADMDataChannelFactory,
                    {"ADMDataChannelFactory",
                     nullptr,
                     []() -> objc::Object* {
                       // The class is looked up by its registered name, so ADMChannelFactoryImp
                       // must be registered before a factory is asked for.
                       return objc::class_createInstance(objc::objc_getClass("ADMChannelFactoryImp"));
                     },
                     {},
                     {}});

// The operation is a plain C string, hence %s and not the %@ used for CFString arguments.
void NotImplemented(const char* operation) {
  DMFLog(CFSTR("errors"), CFSTR("DataChannel: the data-channel factory does not implement %s"), operation);
}

}  // namespace

ADMDataChannelFactory* ADMDataChannelFactory::newDataChannelFactory() {
  // The cast is unchecked: whatever is registered under this name must be an ADMChannelFactoryImp
  // or derived from it.
  return static_cast<ADMChannelFactoryImp*>(objc::class_createInstance(objc::objc_getClass("ADMChannelFactoryImp")));
}

CFStringRef ADMDataChannelFactory::interfaceID() { return CFSTR("DATA_CHANNEL"); }

// Passed on so that classes registered through the front land in the same list the concrete
// factory keeps.
void ADMDataChannelFactory::registerChannelClass(objc::Class cls) { ADMChannelFactoryImp::registerChannelClass(cls); }

// Null here differs from an empty array, and a caller must test for it before CFRelease, which
// does not accept null.
CFArrayRef ADMDataChannelFactory::copyChannelNamesToDiscover() {
  NotImplemented("channelNamesToDiscover");
  return nullptr;
}

CFArrayRef ADMDataChannelFactory::copySupportedChannelNames() {
  NotImplemented("supportedChannelNames");
  return nullptr;
}

void ADMDataChannelFactory::setServiceNamesToDiscover(CFArrayRef) { NotImplemented("setServiceNamesToDiscover:"); }

void ADMDataChannelFactory::scheduleDiscoveryForConnectionTypesServiceNames(CFArrayRef, CFArrayRef) {
  NotImplemented("scheduleDiscoveryForConnectionTypes:serviceNames:");
}

void ADMDataChannelFactory::scheduleDiscoveryForServiceNames(CFArrayRef) {
  NotImplemented("scheduleDiscoveryForServiceNames:");
}

// Returns at once, without waiting for the time given.
CFArrayRef ADMDataChannelFactory::performDiscoveryForConnectionTypesServiceNames(CFArrayRef, double, CFArrayRef) {
  NotImplemented("performDiscoveryForConnectionTypes:withTimeout:serviceNames:");
  return nullptr;
}

CFArrayRef ADMDataChannelFactory::performDiscoveryWithTimeoutServiceNames(double, CFArrayRef) {
  NotImplemented("performDiscoveryWithTimeout:serviceNames:");
  return nullptr;
}

ADMDuplexDataChannelBase* ADMDataChannelFactory::newDuplexDataChannelWithServiceInfo(ADMServiceInfo*, CFStringRef) {
  NotImplemented("newDuplexDataChannelWithServiceInfo:channelName:");
  return nullptr;
}

ADMDataChannel* ADMDataChannelFactory::dataChannelWithServiceInfo(ADMServiceInfo*, CFStringRef) {
  NotImplemented("dataChannelWithServiceInfo:name:");
  return nullptr;
}
