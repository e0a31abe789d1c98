// The model database: tables of enciphered model-info files. The
// framework's own table "DMF" lies in its resources; clients register
// further tables by folder; any other table lies in the default folder. A
// file is read, deciphered, parsed once per process and merged with the
// file its "Parent" entry names (same table), whose tree it extends.
#ifndef TRV_DEVICEMODEL_CORE_DMMODELDATABASE_H
#define TRV_DEVICEMODEL_CORE_DMMODELDATABASE_H

#include <Core/DMExport.h>
#include <Core/DMInfo.h>
#include <Core/DMInfoFileManager.h>
#include <Core/DMSecureData.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

#include <map>
#include <mutex>
#include <string>

extern "C" {
DM_EXPORT extern const CFStringRef kDMParentNameKey;  // "Parent"
DM_EXPORT extern const CFStringRef kDMRemoveKey;      // "removedKeys"
DM_EXPORT extern const CFStringRef kDMModelInfoTableLocationDidChangeNotification;
DM_EXPORT extern const CFStringRef kDMModelInfoChangedTableKey;  // "changedTable"
DM_EXPORT extern const CFStringRef kDMPathToModelInfoFilesKey;   // "pathToModelInfoFiles"
}

// The tree of one database file, built on first demand.
class DM_EXPORT ADMModelInfoHandler : public objc::Object {
 public:
  // The root node of the merged tree (a new reference), or NULL.
  virtual ADMInfo* newInfo() = 0;
  // Whether the file lies on a Parent chain that comes back to a file on
  // it or does not end: such a file gives no tree.
  virtual bool onBrokenChain() const { return false; }
};

class DM_EXPORT ADMModelInfoHandlerFactory {
 public:
  // A handler for deciphered bytes (a new reference), or NULL for a format
  // that has no handler here.
  static ADMModelInfoHandler* newHandlerForData(CFDataRef data, CFStringRef table);
};

class DM_EXPORT ADMPrivateModelInfoManager : public objc::Object {
 public:
  static ADMPrivateModelInfoManager* sharedManager();  // not retained; lives as long as the process
  // False for a missing argument, "DMF", or a folder that does not exist.
  bool registerTable(CFStringRef table, CFStringRef location);
  // The handler of a file of a table (not retained: the manager keeps it),
  // or NULL.
  ADMModelInfoHandler* modelInfoHandlerForFile(CFStringRef file, CFStringRef table);
  CFStringRef copyFamilyNameForModel(CFStringRef model);
  // The folder that holds the table's folder.
  CFStringRef copyModelInfoPathForTable(CFStringRef table);
  static bool isValidTableLocation(CFStringRef path);
  void postTableLocationChangeNotification(CFStringRef table);
  ADMInfoFileManager* infoFileManager() { return _infoFileManager; }
  ADMSecureData* secureData() { return _secureData; }

 private:
  ADMPrivateModelInfoManager();
  std::mutex _lock;
  std::map<std::string, std::map<std::string, ADMModelInfoHandler*>> _infoHandlerCache;
  std::map<std::string, std::string> _registeredLocations;
  ADMSecureData* _secureData;
  ADMInfoFileManager* _infoFileManager;
};

#endif
