// The data-channel factory: discovers the services of devices that offer
// one of the data-channel names, and makes duplex data channels of the
// connection type's plug-in and generic data channels of the class
// registered last.
#ifndef TRV_DEVICEMODEL_CORE_DMDATACHANNELFACTORY_H
#define TRV_DEVICEMODEL_CORE_DMDATACHANNELFACTORY_H

#include <Core/DMDiscoveringFactory.h>
#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

class ADMDataChannel;
class ADMDuplexDataChannelBase;
class ADMServiceInfo;

extern "C" {
DM_EXPORT extern const CFStringRef kDMPrintChannelName;           // "Print"
DM_EXPORT extern const CFStringRef kDMConfigUploadChannelName;    // "QV-CONFIGURATION-UPLOAD"
DM_EXPORT extern const CFStringRef kDMConfigDownloadChannelName;  // "QV-CONFIGURATION-DOWNLOAD"
DM_EXPORT extern const CFStringRef kDMScanChannelName;            // "Scan"
DM_EXPORT extern const CFStringRef kDMEchoChannelName;            // "Echo"
DM_EXPORT extern const CFStringRef kDMEWSChannelName;             // "Embedded Web Server"
DM_EXPORT extern const CFStringRef kDMTMLChannelName;             // "TML"
}

// The front: a new factory is an ADMChannelFactoryImp (the framework's own),
// which implements every operation below. The front itself has none of its
// own: on an object of another subclass that does not override them, they
// log that the object does not implement them and answer none.
class DM_EXPORT ADMDataChannelFactory : public ADMDiscoveringFactory {
 public:
  // A new factory (the caller releases it): an ADMChannelFactoryImp.
  static ADMDataChannelFactory* newDataChannelFactory();
  // The key under which a factory hub files this factory: "DATA_CHANNEL".
  static CFStringRef interfaceID();
  // Passed to ADMChannelFactoryImp.
  static void registerChannelClass(objc::Class cls);

  CFArrayRef copyChannelNamesToDiscover() override;
  // A new array of the six default channel names, in order.
  virtual CFArrayRef copySupportedChannelNames();
  virtual void setServiceNamesToDiscover(CFArrayRef names);
  virtual void scheduleDiscoveryForConnectionTypesServiceNames(CFArrayRef types, CFArrayRef names);
  virtual void scheduleDiscoveryForServiceNames(CFArrayRef names);
  virtual CFArrayRef performDiscoveryForConnectionTypesServiceNames(CFArrayRef types, double seconds, CFArrayRef names);
  virtual CFArrayRef performDiscoveryWithTimeoutServiceNames(double seconds, CFArrayRef names);
  // A new duplex channel of the service's IO provider, or of the plug-in of
  // its connection type; NULL when no class serves it.
  virtual ADMDuplexDataChannelBase* newDuplexDataChannelWithServiceInfo(ADMServiceInfo* info, CFStringRef channelName);
  // A data channel of the class registered last, added to the calling
  // thread's release pool; NULL when it cannot be made.
  virtual ADMDataChannel* dataChannelWithServiceInfo(ADMServiceInfo* info, CFStringRef name);

 protected:
  ADMDataChannelFactory() = default;
};

#endif
