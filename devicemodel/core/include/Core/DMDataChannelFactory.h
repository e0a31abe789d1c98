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
class ADMServiceInfoImp;

extern "C" {
DM_EXPORT extern const CFStringRef kDMPrintChannelName;           // "Print"
DM_EXPORT extern const CFStringRef kDMConfigUploadChannelName;    // "QV-CONFIGURATION-UPLOAD"
DM_EXPORT extern const CFStringRef kDMConfigDownloadChannelName;  // "QV-CONFIGURATION-DOWNLOAD"
DM_EXPORT extern const CFStringRef kDMScanChannelName;            // "Scan"
DM_EXPORT extern const CFStringRef kDMEchoChannelName;            // "Echo"
DM_EXPORT extern const CFStringRef kDMEWSChannelName;             // "Embedded Web Server"
DM_EXPORT extern const CFStringRef kDMTMLChannelName;             // "TML"
}

class DM_EXPORT ADMDataChannelFactory : public ADMDiscoveringFactory {
 public:
  ADMDataChannelFactory() = default;
  ~ADMDataChannelFactory() override;
  // The key under which a factory hub files this factory: "DATA_CHANNEL".
  static CFStringRef interfaceID();
  // Appended to the channel classes; a class may come more than once. Only
  // classes derived from ADMDataChannel are ever made.
  static void registerChannelClass(objc::Class cls);
  // A new array of the six default channel names, in order.
  static CFArrayRef copySupportedChannelNames();

  // The names discovered: the six defaults until others are chosen.
  CFSetRef channelNames();  // not retained
  void setChannelNames(CFSetRef names);
  CFArrayRef copyChannelNamesToDiscover() override;
  // Other names replace the engine (keeping its scheduling, filter and
  // parameters); the names in use keep it.
  void resetChannelNamesToDiscover(CFArrayRef names) override;
  void setServiceNamesToDiscover(CFArrayRef names) { resetChannelNamesToDiscover(names); }
  void scheduleDiscoveryForConnectionTypesServiceNames(CFArrayRef types, CFArrayRef names);
  void scheduleDiscoveryForServiceNames(CFArrayRef names);
  CFArrayRef performDiscoveryForConnectionTypesServiceNames(CFArrayRef types, double seconds, CFArrayRef names);
  CFArrayRef performDiscoveryWithTimeoutServiceNames(double seconds, CFArrayRef names);

  // A new duplex channel of the service's IO provider, or of the plug-in of
  // its connection type; NULL when no class serves it.
  ADMDuplexDataChannelBase* newDuplexDataChannelWithServiceInfo(ADMServiceInfoImp* info, CFStringRef channelName);
  // A data channel of the class registered last, added to the calling
  // thread's release pool; NULL when it cannot be made.
  ADMDataChannel* dataChannelWithServiceInfo(ADMServiceInfoImp* info, CFStringRef name);

 private:
  CFSetRef _channelNames = nullptr;
};

#endif
