// The address plug-ins: CFPlugIn bundles in the URI folder whose factories
// make the plug-in type and answer the translator interface. Loaded once
// per process, in name order; a plug-in that gives no interface is skipped.
#include "AddressPlugIns.h"

#include <CoreFoundation/CFPlugInCOM.h>

#include "Locks.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace si {
namespace {

constexpr const char* kPlugInFolder = TRV_SI_ADDRESS_PLUGINS_DIR;  // cmake/TRVApplications.cmake
constexpr std::size_t kMaxPlugIns = 256;

// The translator interface: the IUnknown entries, then translate and free.
struct TranslatorInterface {
  IUNKNOWN_C_GUTS;
  char* (*Translate)(void* thisPointer, const char* addressString);
  void (*FreeText)(void* thisPointer, char* text);
};

// Constant UUIDs belong to Core Foundation and are not released by callers.
CFUUIDRef PlugInType() {  // 84EE31AB-E0D2-44FD-9246-2A1CCA45F345
  return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x84, 0xEE, 0x31, 0xAB, 0xE0, 0xD2, 0x44, 0xFD, 0x92, 0x46, 0x2A, 0x1C,
                                        0xCA, 0x45, 0xF3, 0x45);
}

CFUUIDRef TranslatorID() {  // 531C2167-3E08-4E2D-AFB2-1D4265844B51
  return CFUUIDGetConstantUUIDWithBytes(nullptr, 0x53, 0x1C, 0x21, 0x67, 0x3E, 0x08, 0x4E, 0x2D, 0xAF, 0xB2, 0x1D, 0x42,
                                        0x65, 0x84, 0x4B, 0x51);
}

// The interfaces point into code of the loaded bundles, so their plug-ins are kept referenced
// here. The two lists do not run in parallel, since one plug-in can give several interfaces.
struct Registry {
  std::vector<CFPlugInRef> plugIns;
  std::vector<TranslatorInterface**> interfaces;
};

// The variable puts a root in front of the built-in folder. Trailing slashes are removed, so
// "/r//" becomes "/r" and "/" becomes the same as no root.
std::string Folder() {
  const char* root = std::getenv("TRV_SERVICES_ROOT");
  std::string r = root ? root : "";
  while (!r.empty() && r.back() == '/')
    r.pop_back();
  return r + kPlugInFolder;
}

// Returns the number of interfaces found, which is 0 when the folder cannot be opened.
std::size_t LoadInto(Registry& registry) {
  std::string folder = Folder();
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      // Bundles are directories; plain files and symbolic links have another d_type and are passed
      // over.
      if (entry->d_type == DT_DIR && name != "." && name != "..") names.push_back(name);
      if (names.size() >= kMaxPlugIns) break;
    }
    closedir(dir);
  }
  // readdir promises no order, and CreateAddressFromURI takes the first answer it gets, so sorting
  // settles which plug-in comes first.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = folder + "/" + name;
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                           static_cast<CFIndex>(path.size()), true);
    CFPlugInRef plugIn = url ? CFPlugInCreate(nullptr, url) : nullptr;
    if (url) CFRelease(url);
    if (!plugIn) continue;
    // The array is released below, but the factory IDs in it are borrowed. A null array skips the
    // loop.
    CFArrayRef factories = CFPlugInFindFactoriesForPlugInTypeInPlugIn(PlugInType(), plugIn);
    bool kept = false;
    for (CFIndex i = 0; factories && i < CFArrayGetCount(factories); ++i) {
      auto factory = static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories, i));
      auto** instance = static_cast<IUnknownVTbl**>(CFPlugInInstanceCreate(nullptr, factory, PlugInType()));
      if (!instance) continue;
      // Starts as null, so it tells afterwards whether the interface was given. QueryInterface
      // adds a reference of its own, so the instance's first reference can be released right after
      // it.
      TranslatorInterface** translator = nullptr;
      (*instance)->QueryInterface(instance, CFUUIDGetUUIDBytes(TranslatorID()), reinterpret_cast<LPVOID*>(&translator));
      (*instance)->Release(instance);
      if (translator) {
        registry.interfaces.push_back(translator);
        kept = true;
      }
    }
    if (factories) CFRelease(factories);
    // One interface is enough to keep the bundle; otherwise its reference is given back.
    if (kept) {
      registry.plugIns.push_back(plugIn);
    } else {
      CFRelease(plugIn);
    }
  }
  return registry.interfaces.size();
}

// The registry of the process: made on first use, never again.
Registry* Shared() {
  static Registry* registry = nullptr;
  static bool tried = false;
  LockHolder hold(PlugInRegistryLock());
  if (!hold.Held()) return nullptr;
  if (!tried) {
    // Set before loading, so a load that finds nothing is not repeated and later calls return
    // null.
    tried = true;
    auto* made = new Registry;
    if (LoadInto(*made) > 0) {
      registry = made;  // lives as long as the process
    } else {
      for (CFPlugInRef p : made->plugIns)
        CFRelease(p);
      delete made;
    }
  }
  return registry;
}

}  // namespace

// The first plug-in that answers decides: if its text is not a valid usb address, the result is
// null and later plug-ins are not asked. Translate runs after the registry lock is released, so
// several threads can be inside a plug-in at once.
std::unique_ptr<Address> CreateAddressFromURI(const char* text, AuthObject*) {
  if (!text) return nullptr;
  Registry* registry = Shared();
  if (!registry) return nullptr;
  for (TranslatorInterface** translator : registry->interfaces) {
    char* answer = (*translator)->Translate(translator, text);
    if (!answer) continue;
    // Copied because the answer goes back to the plug-in's own FreeText before the text is parsed.
    std::string copy(answer);
    (*translator)->FreeText(translator, answer);
    Address* address = nullptr;
    if (CreateAddressFromString(copy.c_str(), &address) != kOK) return nullptr;
    return std::unique_ptr<Address>(address);
  }
  return nullptr;
}

}  // namespace si
