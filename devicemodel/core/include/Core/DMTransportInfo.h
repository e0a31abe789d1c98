// The transport description of a model: the IO channels it offers on each
// connection, with their USB, network and service-browsing attributes, read
// from the "Transport" node of the model's information.
#ifndef TRV_DEVICEMODEL_CORE_DMTRANSPORTINFO_H
#define TRV_DEVICEMODEL_CORE_DMTRANSPORTINFO_H

#include <Core/DMExport.h>
#include <Core/DMInfo.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <vector>

// Lists of nodes are new references (the caller releases each node); an
// empty list stands for none.
class DM_EXPORT ADMTransportInfo : public objc::Object {
 public:
  // A new transport info over the node (retained), or NULL for no node.
  static ADMTransportInfo* newWithInfo(ADMInfo* transport);
  ~ADMTransportInfo() override;

  // The children of the "Dot4Locations" node.
  std::vector<ADMInfo*> copyDot4Locations();
  // The channel descriptions of the "IOChannel" node named `channelName`.
  std::vector<ADMInfo*> copyIOChannelInfos(CFStringRef channelName);

  // Of one channel description: its properties as integers, 0 when absent
  // ("alternate": -1 when absent).
  static int usbClass(ADMInfo* channel);
  static int usbSubclass(ADMInfo* channel);
  static int usbProtocol(ADMInfo* channel);
  static int usbAlternate(ADMInfo* channel);
  static int port(ADMInfo* channel);
  static int profileUUID(ADMInfo* channel);
  // The "protocol" and "channel" properties as they stand (kept by the
  // node), or NULL.
  static CFTypeRef protocol(ADMInfo* channel);
  static CFTypeRef channel(ADMInfo* channel);
  // The texts of the "IANAService" and "DNS-SD" children (new), or NULL.
  static CFStringRef copyIANAService(ADMInfo* channel);
  static CFStringRef copyDNSSDService(ADMInfo* channel);

 private:
  explicit ADMTransportInfo(ADMInfo* info);
  ObjectOwner<ADMInfo> _info;
};

#endif
