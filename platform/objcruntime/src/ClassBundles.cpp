// The bundle holding a class, from the path of the library that registered
// it, and a bundle's principal class.
#include <objcruntime/Runtime.h>

#include "ClassesPrivate.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include <limits.h>
#include <stdlib.h>

namespace objc {

namespace {

// Maps in both directions between classes and bundles. From a class, the image path recorded at
// registration is resolved, cut down to a bundle folder and opened, with the main bundle as the
// fallback. From a bundle, the code is loaded first and then a class is picked by name or by order
// of registration.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string result = real;
  free(real);
  return result;
}

// "<B>/Contents/MacOS/<library>" gives B; anything else no folder.
std::string BundleFolderOfLibrary(const std::string& library) {
  // "/P/X.bundle/Contents/MacOS/X" gives "/P/X.bundle", while a library one folder deeper,
  // ".../MacOS/sub/X", gives an empty string. Searching from the right picks the innermost bundle
  // when one is nested in another.
  static const std::string kMacOS = "/Contents/MacOS/";
  size_t at = library.rfind(kMacOS);
  if (at == std::string::npos || library.find('/', at + kMacOS.size()) != std::string::npos) return {};
  return library.substr(0, at);
}

CFBundleRef BundleAt(const std::string& folder) {
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(folder.data()),
                                                         static_cast<CFIndex>(folder.size()), true);
  CFBundleRef bundle = url ? CFBundleCreate(nullptr, url) : nullptr;
  if (url) CFRelease(url);
  // Bundles live for the process: the reference given back stays valid.
  if (bundle) CFRelease(bundle);
  return bundle;
}

std::string ExecutablePath(CFBundleRef bundle) {
  CFURLRef url = CFBundleCopyExecutableURL(bundle);
  if (!url) return {};
  UInt8 path[PATH_MAX];
  bool ok = CFURLGetFileSystemRepresentation(url, true, path, sizeof path);
  CFRelease(url);
  return ok ? RealPath(reinterpret_cast<const char*>(path)) : std::string();
}

}  // namespace

CFBundleRef objc_bundleForClass(Class cls) {
  const char* image = class_getImageName(cls);
  if (image) {
    std::string folder = BundleFolderOfLibrary(RealPath(image));
    if (!folder.empty()) {
      if (CFBundleRef bundle = BundleAt(folder)) return bundle;
    }
  }
  return CFBundleGetMainBundle();
}

Class objc_bundlePrincipalClass(CFBundleRef bundle) {
  // Loading comes first because classes register from static initialisers, which run as the
  // library loads.
  if (!bundle || !CFBundleLoadExecutable(bundle)) return nullptr;
  CFTypeRef name = CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("NSPrincipalClass"));
  if (name && CFGetTypeID(name) == CFStringGetTypeID()) {
    char buf[256];
    if (CFStringGetCString(static_cast<CFStringRef>(name), buf, sizeof buf, kCFStringEncodingUTF8)) {
      return objc_getClass(buf);
    }
    // A name that does not fit the buffer ends the search here; the first registered class is
    // tried only when the key is absent or not a string.
    return nullptr;
  }
  std::string executable = ExecutablePath(bundle);
  return executable.empty() ? nullptr : FirstClassOfImage(executable);
}

}  // namespace objc
