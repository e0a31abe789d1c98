// What a model offers under one functional interface: the services
// (communication infos) that serve it over a connection type, and the
// protocols and features of each service.
#ifndef TRV_DEVICEMODEL_CORE_DMFUNCTIONALINFO_H
#define TRV_DEVICEMODEL_CORE_DMFUNCTIONALINFO_H

#include <Core/DMExport.h>
#include <Core/DMInfo.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
DM_EXPORT extern const CFStringRef kDMTransportKey;                    // "Transport"
DM_EXPORT extern const CFStringRef kDMDeviceClassKey;                  // "DeviceClass"
DM_EXPORT extern const CFStringRef kDMFunctionalInterface;             // "FunctionalInterface"
DM_EXPORT extern const CFStringRef kDMServiceListKey;                  // "ServiceList"
DM_EXPORT extern const CFStringRef kDMServiceKey;                      // "Service"
DM_EXPORT extern const CFStringRef kDMClassNameKey;                    // "ClassName"
DM_EXPORT extern const CFStringRef kDMSpecificInfoKey;                 // "SpecificInfo"
DM_EXPORT extern const CFStringRef kDMProtocolsListKey;                // "ProtocolsList"
DM_EXPORT extern const CFStringRef kDMProtocolKey;                     // "Protocol"
DM_EXPORT extern const CFStringRef kDMProtocolImplementorKey;          // "ImplementorClass"
DM_EXPORT extern const CFStringRef kDMFeaturesListKey;                 // "FeaturesList"
DM_EXPORT extern const CFStringRef kDMFeatureKey;                      // "Feature"
DM_EXPORT extern const CFStringRef kDMPropertyKey;                     // "Property"
DM_EXPORT extern const CFStringRef kDMConnectionListKey;               // "ConnectionList"
DM_EXPORT extern const CFStringRef kDMConnectionKey;                   // "Connection"
DM_EXPORT extern const CFStringRef kDMProtocolSpecificConnectionList;  // "ProtocolSpecificConnectionList"
DM_EXPORT extern const CFStringRef kDMName;                            // "name"
DM_EXPORT extern const CFStringRef kDMType;                            // "type"
DM_EXPORT extern const CFStringRef kDMId;                              // "id"
DM_EXPORT extern const CFStringRef kDMModelInfoKey;                    // "ModelInfo"
}

// A Protocol node of a service.
class DM_EXPORT ADMProtocolInfo : public objc::Object {
 public:
  static ADMProtocolInfo* newWithInfo(ADMInfo* info);  // NULL for no node
  ~ADMProtocolInfo() override;
  CFStringRef copyImplementorClassName();  // new, or NULL
  // Feature name to its text (the empty text for a feature with children); new, or NULL when empty.
  CFDictionaryRef copySupportedFeatures();
  // Property name to its text for the feature; new, or NULL.
  CFDictionaryRef copySupportedPropertiesForFeature(CFStringRef feature);

 private:
  explicit ADMProtocolInfo(ADMInfo* info);
  ObjectOwner<ADMInfo> _info;
};

// A Service node of a ServiceList. Used from one thread at a time.
class DM_EXPORT ADMCommunicationInfo : public objc::Object {
 public:
  static ADMCommunicationInfo* newWithInfo(ADMInfo* info);  // NULL for no node
  ~ADMCommunicationInfo() override;
  CFStringRef copyImplementorClassName();  // "ClassName"; new, or NULL
  ADMInfo* newSpecificInfo();
  // The protocol's info, kept by this object (not retained), or NULL.
  ADMProtocolInfo* protocolInfoNamed(CFStringRef protocol);

 private:
  explicit ADMCommunicationInfo(ADMInfo* info);
  ObjectOwner<ADMInfo> _info;
  std::map<std::string, ObjectOwner<ADMProtocolInfo>> _protocolsCache;
};

// A FunctionalInterface node read for one connection type. The lists hold
// communication infos this object keeps (not retained).
class DM_EXPORT ADMFunctionalInfo : public objc::Object {
 public:
  // NULL unless both are given; the type is kept lower-cased.
  static ADMFunctionalInfo* newWithInfo(ADMInfo* info, CFStringRef connectionType);
  ~ADMFunctionalInfo() override;
  ADMInfo* newSpecificInfo();
  // The services of the connection type's Connection node; empty when none.
  std::vector<ADMCommunicationInfo*> communicationInfoList();
  ADMCommunicationInfo* communicationInfoNamed(CFStringRef service);
  // The services the connection type lists for the protocol, or else the
  // general list of the connection type.
  std::vector<ADMCommunicationInfo*> prefferedCommunicationInfosForProtocolName(CFStringRef protocol);
  // The services a node lists by name, found in the ServiceList.
  std::vector<ADMCommunicationInfo*> communicationInfoListForInterfacesList(ADMInfo* list);

 private:
  ADMFunctionalInfo(ADMInfo* info, CFStringRef connectionType);
  ADMCommunicationInfo* cachedCommunicationInfo(CFStringRef service);
  TRVCFOwner<CFStringRef> _connectionType;
  ObjectOwner<ADMInfo> _info;
  bool _listBuilt = false;
  std::vector<ADMCommunicationInfo*> _communicationInfoList;
  std::map<std::string, ObjectOwner<ADMCommunicationInfo>> _communicationInfoCache;
  std::map<std::string, std::vector<ADMCommunicationInfo*>> _preferredCache;
  std::recursive_mutex _lock;
};

#endif
