// The plug-in manager: finds the plug-in bundle whose Info.plist contains a
// matching dictionary, loads its code, and names the class that implements
// an interface. Plug-ins lie in the "PlugIns" folder of a bundle's
// resources; for the manager's own searches that bundle is this framework.
// Folders are searched in name order, so the same bundle wins everywhere.
#ifndef TRV_DEVICEMODEL_CORE_DMPLUGINMANAGER_H
#define TRV_DEVICEMODEL_CORE_DMPLUGINMANAGER_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

extern "C" {
DM_EXPORT extern const CFStringRef kDMPlugInProtocol2ImplementorMap;  // "DMPlugInProtocol2ImplementorMap"
DM_EXPORT extern const CFStringRef kDMPlugInClasses;                  // "DMPlugInClasses"
DM_EXPORT extern const CFStringRef kDMServiceConnectionType;          // "DMServiceConnectionType"
DM_EXPORT extern const CFStringRef kDMPlugInProtocolName;             // "DMPlugInProtocolName"
}

class DM_EXPORT ADMPlugInManager : public objc::Object {
 public:
  // The shared manager, made on first use; not retained.
  static ADMPlugInManager* sharedManager();
  // A new reference to the manager: the shared one, retained, when there
  // is one; otherwise a new manager that becomes the shared one until it
  // is destroyed.
  static ADMPlugInManager* newManager();
  ~ADMPlugInManager() override;  // the shared manager going clears it

  // Loads the first bundle of the folder whose Info.plist contains
  // `matching`; true when one matched (whether or not its code loaded).
  bool loadPlugInFromBaseDir(CFStringRef folder, CFDictionaryRef matching);
  // The same over the plug-in folder of the bundle that holds the class.
  bool loadPlugInForClass(objc::Class cls, CFDictionaryRef matching);
  // The same over this framework's plug-in folder.
  bool loadPlugInMatching(CFDictionaryRef matching);
  // The class that the first matching bundle of this framework's plug-in
  // folder names for the protocol and defines; null when none. A class
  // found is kept for the process; a miss is looked for again next time.
  objc::Class implementorForProtocol(const objc::Protocol* protocol, CFDictionaryRef matching);
  // The same over another folder; `bundle`, when given, receives the bundle
  // that named the class (not retained).
  objc::Class implementorForProtocolInFolder(const objc::Protocol* protocol, CFDictionaryRef matching,
                                             CFStringRef folder, CFBundleRef* bundle = nullptr);
  // This framework's plug-in folder.
  static CFStringRef copyPlugInFolder();
};

// Whether `receiver` contains every entry of `other`: a list value contains
// the other's element or elements, a dictionary value the other's
// dictionary (or the entry one level down), anything else is equal.
namespace DMDictionaryExtension {
DM_EXPORT bool containsObjectsFromDictionary(CFDictionaryRef receiver, CFDictionaryRef other);
}

#endif
