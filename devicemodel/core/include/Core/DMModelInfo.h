// Model infos: what the device model knows of one printer model, read from
// the model's tree in the framework's own table (through kDMFTableName) or
// in a registered table.
#ifndef TRV_DEVICEMODEL_CORE_DMMODELINFO_H
#define TRV_DEVICEMODEL_CORE_DMMODELINFO_H

#include <Core/DMExport.h>
#include <Core/DMFunctionalInfo.h>
#include <Core/DMInfo.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <map>
#include <mutex>
#include <string>

extern "C" {
// The framework's own table, for lookups: only this very object names it.
DM_EXPORT extern const CFStringRef kDMFTableName;           // "DMFPrivate"
DM_EXPORT extern const CFStringRef kDMInformationKey;       // "Information"
DM_EXPORT extern const CFStringRef kDMModelIdKey;           // "ModelId"
DM_EXPORT extern const CFStringRef kDMModelCodeNameKey;     // "ModelCodeName"
DM_EXPORT extern const CFStringRef kDMUtilitySignatureKey;  // "UtilitySignature"
DM_EXPORT extern const CFStringRef kDMUtilityNameKey;       // "UtilityName"
DM_EXPORT extern const CFStringRef kDMPathToIconKey;        // "IconPath"
DM_EXPORT extern const CFStringRef kDMFamilyKey;            // "Family"
DM_EXPORT extern const CFStringRef kDMVendorNameKey;        // "VendorName"
}

class ADMTransportInfo;

class DM_EXPORT ADMModelInfoImp : public objc::Object {
 public:
  explicit ADMModelInfoImp(CFStringRef modelName);  // kept as given
  ~ADMModelInfoImp() override;
  // Without the maker's prefix "qv " (anywhere, once), and cut at the
  // first " (" and the first "_BT" (letter case ignored). A new string.
  static CFStringRef copyNormalizedModelName(CFStringRef name);

  CFStringRef modelName() { return _modelName; }
  // The texts of the Information node; new strings or NULL.
  CFStringRef copyVendorName() { return copyInformation(kDMVendorNameKey); }
  CFStringRef copyFamilyName() { return copyInformation(kDMFamilyKey); }
  CFStringRef copyPathToIcon() { return copyInformation(kDMPathToIconKey); }
  CFStringRef copyUtilityName() { return copyInformation(kDMUtilityNameKey); }
  CFStringRef copyUtilitySignature() { return copyInformation(kDMUtilitySignatureKey); }
  CFStringRef copyModelCodeName() { return copyInformation(kDMModelCodeNameKey); }
  CFStringRef copyModelId() { return copyInformation(kDMModelIdKey); }
  // The root of the model's tree in a table (a new reference), or NULL.
  ADMInfo* newInfoFromTable(CFStringRef table);
  // The node at a path of that tree (a new reference), or NULL.
  ADMInfo* newInfoForPathInTable(CFStringRef path, CFStringRef table);
  // The value of the node at a path of the tree (kept by the tree), or NULL.
  CFTypeRef valueForInfoPathInTable(CFStringRef path, CFStringRef table);

  // The FunctionalInterface of a service name "...<device class>.<interface>"
  // for a connection type; kept by this object (not retained), or NULL.
  ADMFunctionalInfo* functionalInfo(CFStringRef service, CFStringRef connectionType);
  // The interface names of the device class; new, or NULL when none.
  CFArrayRef copyAvailableFunctionalInterfacesForServiceName(CFStringRef deviceClass);
  // The service names of the interface in every device class; new, or NULL when none.
  CFArrayRef copyAvailableProtocolsForFunctionalInterface(CFStringRef interface);

  // The transport description of the framework's own table (new), or NULL.
  ADMTransportInfo* newTransportInfo();

  // Drops the kept tree of a table whose location changed.
  void tableLocationDidChange(CFStringRef table);

 private:
  CFStringRef copyInformation(CFStringRef key);
  TRVCFOwner<CFStringRef> _modelName;
  std::map<std::string, ObjectOwner<ADMInfo>> _modelInfoCache;
  std::map<std::string, std::map<std::string, ObjectOwner<ADMFunctionalInfo>>> _functionalInfoCache;
  TRVCFOwner<CFMutableArrayRef> _values;  // values handed out, kept while the object lives
  ObjectOwner<ADMInfo> _information;
  bool _informationRead = false;
  std::recursive_mutex _lock;
};

class DM_EXPORT ADMModelInfoManager {
 public:
  // A new model info for the name (the caller releases it); model infos
  // are not shared.
  static ADMModelInfoImp* newModelInfoWithModelName(CFStringRef name);
  static bool registerTable(CFStringRef table, CFStringRef location);
};

#endif
