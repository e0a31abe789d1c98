// Bundles: creation, the main bundle, identifiers, the information
// dictionary and the standard folders of the layout.
#include <CoreFoundation/CFBundle.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>

#include "CFBundleInternal.h"
#include "CFPropertyListPrivate.h"
#include "CFURLInternal.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Every bundle ever created, each with one retain held here: bundles live
// for the process, so a lookup by folder or identifier never meets one
// that is being destroyed.
std::mutex gRegistryLock;
// The vector is never deleted, so code that runs during static destruction can still reach it.
// Callers hold gRegistryLock for as long as they read or change it.
std::vector<__CFBundle*>& Registry() {
  static auto* registry = new std::vector<__CFBundle*>();  // reachable until exit
  return *registry;
}

// With a null buffer realpath allocates its result, which is copied and freed here. A path that
// cannot be resolved gives an empty string, and callers take that as failure.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::string();
  std::string result = real;
  free(real);
  return result;
}

// An Info.plist that cannot be read gives an empty dictionary, which keeps the info of a bundle
// non-null for every lookup made without a check. The caller owns the result.
CFDictionaryRef ReadInfo(const std::string& path) {
  CFDictionaryRef info = __CFPropertyListCreateDictionaryWithFile(path, kCFPropertyListImmutable);
  if (!info)
    info = CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                              &kCFTypeDictionaryValueCallBacks);
  return info;
}

// The bundle of a real folder path, from the registry or new.
CFBundleRef BundleForFolder(const std::string& folder, const std::string& mainExecutable) {
  // The lock covers both the search and the insertion, so two threads asking for the same new
  // folder end up with one bundle. The mutex is not recursive: nothing called from here may come
  // back to the registry.
  std::lock_guard<std::mutex> guard(gRegistryLock);
  for (__CFBundle* b : Registry()) {
    // Folders are compared as plain strings, which works because callers pass resolved paths. The
    // cast goes through __CFObject first, so the reference points at the base object.
    if (b->folder == folder) return reinterpret_cast<CFBundleRef>(static_cast<__CFObject*>(b));
  }
  bool isDirectory = false;
  // A plain file called "Contents" does not count: without a folder of that name the layout is
  // flat and Info.plist lies directly in the bundle folder.
  bool flat = !(__CFBundlePathExists(folder + "/Contents", &isDirectory) && isDirectory);
  CFDictionaryRef info = ReadInfo(flat ? folder + "/Info.plist" : folder + "/Contents/Info.plist");
  auto* bundle = new __CFBundle(folder, flat, info, mainExecutable);
  // The constructor has retained the dictionary, so the reference from ReadInfo is dropped. The
  // bundle's own first reference stays with the registry, and CFBundleCreate adds another for its
  // caller.
  CFRelease(info);
  Registry().push_back(bundle);
  return reinterpret_cast<CFBundleRef>(static_cast<__CFObject*>(bundle));
}

// Derives the bundle folder from the running program: /opt/App/Contents/MacOS/app gives /opt/App,
// while /usr/bin/tool gives /usr/bin.
CFBundleRef MakeMainBundle() {
  std::string exe = RealPath("/proc/self/exe");
  if (exe.empty()) return nullptr;
  std::string folder = exe.substr(0, exe.rfind('/'));
  static const std::string kMacOS = "/Contents/MacOS";
  // The strict size comparison means something must remain in front of the suffix, so a folder
  // that is exactly "/Contents/MacOS" is kept whole.
  if (folder.size() > kMacOS.size() && folder.compare(folder.size() - kMacOS.size(), kMacOS.size(), kMacOS) == 0) {
    folder.erase(folder.size() - kMacOS.size());
  }
  // A program directly in the root, such as /tool, leaves nothing before its last slash.
  if (folder.empty()) folder = "/";
  return BundleForFolder(folder, exe);
}

// The string still belongs to the info dictionary. A value of another type is reported like a
// missing one, so callers can convert the result without a type check.
CFStringRef InfoString(__CFBundle* b, CFStringRef key) {
  CFTypeRef v = CFDictionaryGetValue(b->info, key);
  return v && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
}

CFURLRef FolderURL(__CFBundle* b, const std::string& path) {
  return b ? __CFURLCreateWithPOSIXPath(path, true) : nullptr;
}

}  // namespace

// Takes its own reference to the dictionary, which the destructor gives back. The members set here
// are const, so they can be read without the bundle's lock.
__CFBundle::__CFBundle(std::string f, bool isFlat, CFDictionaryRef information, std::string exe)
    : __CFObject(kCFTypeIDBundle),
      folder(std::move(f)),
      flat(isFlat),
      info(static_cast<CFDictionaryRef>(CFRetain(information))),
      mainExecutable(std::move(exe)) {}

__CFBundle::~__CFBundle() {
  CFRelease(info);
  for (auto& entry : tables) {
    // A null entry records a table that could not be read and holds no reference.
    if (entry.second) CFRelease(entry.second);
  }
  if (handle) dlclose(handle);
}

// The explicit length 2 keeps the zero byte in the set of refused characters; without it the
// literal would end after the slash. A zero inside a name would cut the path short in the C calls,
// and another file would be tested than the one named.
std::string __CFBundle::ExecutableNamed(const std::string& name) const {
  // A name, not a path: nothing that climbs out of the folder or into another.
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\0", 2)) != std::string::npos)
    return std::string();
  // (A link placed in the folder stays followed: whoever may place it may
  // as well place the code itself.)
  std::string path = ExecutablesPath() + "/" + name;
  bool isDirectory = false;
  return __CFBundlePathExists(path, &isDirectory) && !isDirectory ? path : std::string();
}

std::string __CFBundle::ExecutablePath() const {
  // A missing key, a value that is not a string and a name that ExecutableNamed refuses all lead
  // to the same fallback.
  CFTypeRef name = CFDictionaryGetValue(info, kCFBundleExecutableKey);
  if (name && CFGetTypeID(name) == CFStringGetTypeID()) {
    std::string path = ExecutableNamed(__CFStringToUTF8(static_cast<CFStringRef>(name)));
    if (!path.empty()) return path;
  }
  return mainExecutable;
}

// stat follows links, so a link to a folder counts as a folder and a dangling one as missing. On
// failure isDirectory is left untouched, which is why callers set it to false beforehand; it may
// be null.
bool __CFBundlePathExists(const std::string& path, bool* isDirectory) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
  return true;
}

extern "C" {

const CFStringRef kCFBundleInfoDictionaryVersionKey = CFSTR("CFBundleInfoDictionaryVersion");
const CFStringRef kCFBundleExecutableKey = CFSTR("CFBundleExecutable");
const CFStringRef kCFBundleIdentifierKey = CFSTR("CFBundleIdentifier");
const CFStringRef kCFBundleVersionKey = CFSTR("CFBundleVersion");
const CFStringRef kCFBundleDevelopmentRegionKey = CFSTR("CFBundleDevelopmentRegion");
const CFStringRef kCFBundleNameKey = CFSTR("CFBundleName");
const CFStringRef kCFBundleLocalizationsKey = CFSTR("CFBundleLocalizations");

CFTypeID CFBundleGetTypeID(void) { return kCFTypeIDBundle; }

CFBundleRef CFBundleGetMainBundle(void) {
  // The static is initialised once, even with several threads calling, and a null result is kept
  // as well. The caller gets no reference of its own.
  static CFBundleRef main = MakeMainBundle();
  return main;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
  std::string path;
  if (!__CFURLGetPOSIXPath(bundleURL, path)) return nullptr;
  // Resolving links and ".." first makes different spellings of one folder share one bundle.
  std::string folder = RealPath(path);
  bool isDirectory = false;
  if (folder.empty() || !__CFBundlePathExists(folder, &isDirectory) || !isDirectory) return nullptr;
  return static_cast<CFBundleRef>(const_cast<void*>(CFRetain(BundleForFolder(folder, std::string()))));
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
  if (!bundleID) return nullptr;
  // This registers the main bundle so that the search can find it. It has to come before the lock,
  // because creating the bundle takes the same mutex.
  CFBundleGetMainBundle();
  std::lock_guard<std::mutex> guard(gRegistryLock);
  // The latest bundle with the identifier whose folder is still there.
  for (auto it = Registry().rbegin(); it != Registry().rend(); ++it) {
    CFStringRef id = InfoString(*it, kCFBundleIdentifierKey);
    if (id && CFEqual(id, bundleID) && __CFBundlePathExists((*it)->folder, nullptr)) {
      return reinterpret_cast<CFBundleRef>(static_cast<__CFObject*>(*it));
    }
  }
  return nullptr;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  return b ? FolderURL(b, b->folder) : nullptr;
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  return b ? b->info : nullptr;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
  __CFBundle* b = __CFBundleCast(bundle);
  return b && key ? CFDictionaryGetValue(b->info, key) : nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  return b ? InfoString(b, kCFBundleIdentifierKey) : nullptr;
}

CFStringRef CFBundleGetDevelopmentRegion(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  return b ? InfoString(b, kCFBundleDevelopmentRegionKey) : nullptr;
}

// Packs up to three dotted numbers into one integer, the first in the top eight bits and the next
// two in four bits each. "10.4.2" gives 0x0A428000.
UInt32 CFBundleGetVersionNumber(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  CFStringRef version = b ? InfoString(b, kCFBundleVersionKey) : nullptr;
  if (!version) return 0;
  std::string text = __CFStringToUTF8(version);
  unsigned long part[3] = {0, 0, 0};
  const char* p = text.c_str();
  for (int i = 0; i < 3 && *p; ++i) {
    char* end = nullptr;
    part[i] = std::strtoul(p, &end, 10);
    // A part without digits makes the whole version 0, as in "10.x". Text after a number merely
    // ends the reading: "10b3" counts as 10, with the other parts left at zero.
    if (end == p) return 0;
    p = *end == '.' ? end + 1 : end;
    if (*end != '.') break;
  }
  return static_cast<UInt32>(((part[0] & 0xFF) << 24) | ((part[1] & 0xF) << 20) | ((part[2] & 0xF) << 16) | 0x8000);
}

// The URL follows from the layout alone; whether the folder exists is not checked here or in the
// two functions below.
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  return b ? FolderURL(b, b->ResourcesPath()) : nullptr;
}

CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  return b ? FolderURL(b, b->ContentsPath() + "/PlugIns") : nullptr;
}

CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  return b ? FolderURL(b, b->ContentsPath() + "/Frameworks") : nullptr;
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  if (!b) return nullptr;
  std::string path = b->ExecutablePath();
  return path.empty() ? nullptr : __CFURLCreateWithPOSIXPath(path, false);
}

CFURLRef CFBundleCopyAuxiliaryExecutableURL(CFBundleRef bundle, CFStringRef executableName) {
  __CFBundle* b = __CFBundleCast(bundle);
  if (!b || !executableName) return nullptr;
  std::string path = b->ExecutableNamed(__CFStringToUTF8(executableName));
  return path.empty() ? nullptr : __CFURLCreateWithPOSIXPath(path, false);
}

Boolean CFBundleLoadExecutable(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  if (!b) return false;
  std::lock_guard<std::mutex> guard(b->lock);
  // A loaded bundle is not opened again, so a single unload balances any number of load calls.
  if (b->handle) return true;
  std::string path = b->ExecutablePath();
  // This must come before the comparison with mainExecutable. That is empty for other bundles, so
  // an empty path would match it and open the running program instead.
  if (path.empty()) return false;
  // The main bundle's code is the running program itself.
  b->handle = path == b->mainExecutable ? dlopen(nullptr, RTLD_NOW) : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return b->handle != nullptr;
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  if (!b) return false;
  std::lock_guard<std::mutex> guard(b->lock);
  return b->handle != nullptr;
}

// Clearing the handle makes a second call harmless and keeps the destructor from closing it again.
// Pointers obtained from the bundle must not be used after its code is unmapped.
void CFBundleUnloadExecutable(CFBundleRef bundle) {
  __CFBundle* b = __CFBundleCast(bundle);
  if (!b) return;
  std::lock_guard<std::mutex> guard(b->lock);
  if (b->handle) dlclose(b->handle);
  b->handle = nullptr;
}

// Does not load the code itself: before CFBundleLoadExecutable has succeeded the result is null.
// The lock keeps another thread from closing the handle during the lookup.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName) {
  __CFBundle* b = __CFBundleCast(bundle);
  if (!b || !functionName) return nullptr;
  std::lock_guard<std::mutex> guard(b->lock);
  return b->handle ? dlsym(b->handle, __CFStringToUTF8(functionName).c_str()) : nullptr;
}

void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName) {
  // dlsym finds functions and variables alike, so one lookup serves both.
  return CFBundleGetFunctionPointerForName(bundle, symbolName);
}

}  // extern "C"
