// The plug-in manager: bundles of a folder in name order, matched by their
// Info.plist, their code loaded, implementors found by class name.
#include <Core/DMPlugInManager.h>

#include <Core/DMThreads.h>

#include <objcruntime/ClassCache.h>

#include <CoreFoundation/TRVCFOwner.h>

#include "support/DMText.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

OBJC_REGISTER_CLASS(kADMPlugInManager, {"ADMPlugInManager", nullptr, nullptr, {}, {}});

// Recursive because sharedManager() calls newManager() and the loading methods nest, each taking
// the lock again. Allocated and never deleted, so it is still usable while static objects are
// destroyed at exit.
std::recursive_mutex& ManagerLock() {
  static auto* lock = new std::recursive_mutex();
  return *lock;
}
// Implementors found, by protocol name, folder and matching dictionary.
objc::ClassCache& ImplementorCache() {
  static auto* cache = new objc::ClassCache();
  return *cache;
}

// The folder's entries in name order (the file system lists them in no
// fixed order), as bundles.
std::vector<TRVCFOwner<CFBundleRef>> BundlesOf(const std::string& folder) {
  // An unreadable folder leaves this list empty, so the result is an empty vector, not an error.
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // The first match wins in the callers, so this order decides which of several matching bundles
  // is used. It compares bytes: "B.bundle" comes before "a.bundle".
  std::sort(names.begin(), names.end());
  std::vector<TRVCFOwner<CFBundleRef>> bundles;
  for (const std::string& name : names) {
    std::string path = folder + "/" + name;
    TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true));
    TRVCFOwner<CFBundleRef> bundle(url ? CFBundleCreate(nullptr, url) : nullptr);
    if (!bundle) continue;
    // A bundle whose Info.plist is missing or unreadable is no plug-in.
    CFDictionaryRef info = CFBundleGetInfoDictionary(bundle);
    if (!info || CFDictionaryGetCount(info) == 0) continue;
    bundles.push_back(std::move(bundle));
  }
  return bundles;
}

bool Matches(CFBundleRef bundle, CFDictionaryRef matching) {
  return DMDictionaryExtension::containsObjectsFromDictionary(CFBundleGetInfoDictionary(bundle), matching);
}

bool FolderExists(const std::string& folder) {
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Answers the PlugIns folder inside the bundle's resources directory, so resources at /X/Resources
// give /X/Resources/PlugIns. An empty string stands for failure: no bundle, no resources URL, or a
// path that does not fit the buffer.
std::string PlugInFolderOf(CFBundleRef bundle) {
  if (!bundle) return {};
  TRVCFOwner<CFURLRef> resources(CFBundleCopyResourcesDirectoryURL(bundle));
  if (!resources) return {};
  UInt8 path[4096];
  bool ok = CFURLGetFileSystemRepresentation(resources, true, path, sizeof path);
  return ok ? std::string(reinterpret_cast<const char*>(path)) + "/PlugIns" : std::string();
}

// The text that tells matching dictionaries apart: their XML form.
std::string MatchingKey(CFDictionaryRef matching) {
  if (!matching) return "(none)";
  TRVCFOwner<CFDataRef> xml(CFPropertyListCreateData(nullptr, matching, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
  if (xml) return dmcore::Bytes(xml);
  return dmcore::UTF8(TRVCFOwner<CFStringRef>(CFCopyDescription(matching)));
}

// True means that a matching bundle exists, not that its code was loaded. Later matches are left
// alone once one is found.
bool LoadFirstMatching(const std::string& folder, CFDictionaryRef matching) {
  if (!FolderExists(folder)) return false;
  std::vector<TRVCFOwner<CFBundleRef>> bundles = BundlesOf(folder);
  bool found = false;
  for (const auto& bundle : bundles) {
    if (!Matches(bundle, matching)) continue;
    CFBundleLoadExecutable(bundle);  // the answer does not depend on it
    found = true;
    break;
  }
  return found;
}

}  // namespace

extern "C" {
const CFStringRef kDMPlugInProtocol2ImplementorMap = CFSTR("DMPlugInProtocol2ImplementorMap");
const CFStringRef kDMPlugInClasses = CFSTR("DMPlugInClasses");
const CFStringRef kDMServiceConnectionType = CFSTR("DMServiceConnectionType");
const CFStringRef kDMPlugInProtocolName = CFSTR("DMPlugInProtocolName");
}

namespace {
// The shared manager; a plain pointer, cleared by its destructor.
ADMPlugInManager* gSharedManager = nullptr;
}  // namespace

// Answers a reference the caller owns: either one more on the living shared manager or the first
// on a new one. retainIfAlive() fails once the last reference has gone, even if the destructor has
// not yet reached the lock.
ADMPlugInManager* ADMPlugInManager::newManager() {
  std::lock_guard<std::recursive_mutex> guard(ManagerLock());
  // A shared manager whose last reference is going is no longer handed out.
  if (gSharedManager && gSharedManager->retainIfAlive()) return gSharedManager;
  gSharedManager = new ADMPlugInManager();
  return gSharedManager;
}

ADMPlugInManager::~ADMPlugInManager() {
  std::lock_guard<std::recursive_mutex> guard(ManagerLock());
  // newManager() may already have put a successor here while this object was waiting for the lock,
  // so the pointer is cleared only if it still names this object.
  if (gSharedManager == this) gSharedManager = nullptr;
}

ADMPlugInManager* ADMPlugInManager::sharedManager() {
  std::lock_guard<std::recursive_mutex> guard(ManagerLock());
  // The reference made here is the process's own: it is never given back.
  if (!gSharedManager) newManager();
  return gSharedManager;
}

// Uses the bundle that holds the manager class itself. The caller releases the string, and NULL
// means that no folder could be worked out.
CFStringRef ADMPlugInManager::copyPlugInFolder() {
  std::string folder = PlugInFolderOf(objc::objc_bundleForClass(objc::objc_getClass("ADMPlugInManager")));
  return folder.empty() ? nullptr : dmcore::NewString(folder);
}

bool ADMPlugInManager::loadPlugInFromBaseDir(CFStringRef folder, CFDictionaryRef matching) {
  std::string path;
  if (!dmcore::UTF8(folder, path)) return false;
  std::lock_guard<std::recursive_mutex> guard(ManagerLock());
  return LoadFirstMatching(path, matching);
}

// Searches beside the code of the given class, whereas loadPlugInMatching() searches beside the
// manager's own.
bool ADMPlugInManager::loadPlugInForClass(objc::Class cls, CFDictionaryRef matching) {
  std::lock_guard<std::recursive_mutex> guard(ManagerLock());
  std::string folder = PlugInFolderOf(objc::objc_bundleForClass(cls));
  return !folder.empty() && LoadFirstMatching(folder, matching);
}

bool ADMPlugInManager::loadPlugInMatching(CFDictionaryRef matching) {
  std::lock_guard<std::recursive_mutex> guard(ManagerLock());
  TRVCFOwner<CFStringRef> folder(copyPlugInFolder());
  return folder && loadPlugInFromBaseDir(folder, matching);
}

objc::Class ADMPlugInManager::implementorForProtocol(const objc::Protocol* protocol, CFDictionaryRef matching) {
  std::lock_guard<std::recursive_mutex> guard(ManagerLock());
  TRVCFOwner<CFStringRef> folder(copyPlugInFolder());
  return folder ? implementorForProtocolInFolder(protocol, matching, folder) : nullptr;
}

objc::Class ADMPlugInManager::implementorForProtocolInFolder(const objc::Protocol* protocol, CFDictionaryRef matching,
                                                             CFStringRef folder, CFBundleRef* bundleOut) {
  // Cleared before the first early return, so a caller never reads a stale bundle after a failure.
  if (bundleOut) *bundleOut = nullptr;
  std::string path;
  if (!protocol || !dmcore::UTF8(folder, path)) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(ManagerLock());
  TRVCFOwner<CFStringRef> protocolName(DMGetProtocolName(protocol));
  const std::string name = dmcore::UTF8(protocolName);
  // For protocol "P", folder "/a" and no matching dictionary the key is "P_/a_(none)". The folder
  // and dictionary are part of it because the same protocol may have different implementors under
  // each.
  const std::string key = name + "_" + path + "_" + MatchingKey(matching);
  objc::Class cached = ImplementorCache().find(key);
  // The cache holds just the class, so a caller that also wants the bundle has to go through the
  // search again.
  if (cached && !bundleOut) return cached;
  objc::Class found = nullptr;
  if (FolderExists(path)) {
    std::vector<TRVCFOwner<CFBundleRef>> bundles = BundlesOf(path);
    for (const auto& bundle : bundles) {
      if (!Matches(bundle, matching)) continue;
      CFTypeRef map = CFBundleGetValueForInfoDictionaryKey(bundle, kDMPlugInProtocol2ImplementorMap);
      if (!map || CFGetTypeID(map) != CFDictionaryGetTypeID()) continue;
      CFTypeRef className = CFDictionaryGetValue(static_cast<CFDictionaryRef>(map), protocolName);
      if (!className || CFGetTypeID(className) != CFStringGetTypeID()) continue;
      // Unlike in LoadFirstMatching(), a failed load matters here: the class lookup below needs
      // the code in the process, so the search moves on to the next bundle.
      if (!CFBundleLoadExecutable(bundle)) continue;
      found = objc::objc_getClass(dmcore::UTF8(static_cast<CFStringRef>(className)).c_str());
      // Only a success is cached. After a miss the next call searches the folder again and can
      // find a plug-in added since.
      if (found) {
        ImplementorCache().set(key, found);
        if (bundleOut) *bundleOut = bundle.get();
        break;
      }
    }
    bundles.clear();  // bundles live for the process: *bundleOut stays valid
  }
  return found;
}
