// Private: the bundle object shared by the bundle sources.
#ifndef TRV_COREFOUNDATION_CFBUNDLEINTERNAL_H
#define TRV_COREFOUNDATION_CFBUNDLEINTERNAL_H

#include <CoreFoundation/CFBundle.h>

#include "CFRuntime.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

struct __CFBundle : __CFObject {
  __CFBundle(std::string folder, bool flat, CFDictionaryRef info, std::string mainExecutable);
  ~__CFBundle() override;

  std::string Describe() const override { return "<CFBundle " + folder + ">"; }

  // Folders and files of the layout, as absolute paths.
  std::string ContentsPath() const { return flat ? folder : folder + "/Contents"; }
  std::string ResourcesPath() const { return flat ? folder : folder + "/Contents/Resources"; }
  std::string ExecutablesPath() const { return flat ? folder : folder + "/Contents/MacOS"; }
  // The file of that name in the executables folder: empty when the name
  // holds "/" or a zero, is "." or "..", or names no file or a folder.
  std::string ExecutableNamed(const std::string& name) const;
  // The Info.plist's CFBundleExecutable when ExecutableNamed finds it, else
  // the main executable (empty for any other bundle).
  std::string ExecutablePath() const;

  const std::string folder;          // real path, no trailing separator
  const bool flat;                   // no "Contents" folder
  const CFDictionaryRef info;        // never null
  const std::string mainExecutable;  // the process's executable, for the main bundle

  std::mutex lock;                                // guards the two fields below
  void* handle = nullptr;                         // dlopen handle while loaded
  std::map<std::string, CFDictionaryRef> tables;  // string tables by path (null: unreadable)
};

inline __CFBundle* __CFBundleCast(CFBundleRef b) { return __CFCast<__CFBundle>(b, kCFTypeIDBundle); }

// Localizations to try, best first (see CFBundle.h).
std::vector<std::string> __CFBundlePreferredLocalizations(const __CFBundle* bundle);
// Whether a path exists; isDirectory tells whether it is a folder.
bool __CFBundlePathExists(const std::string& path, bool* isDirectory);

#endif
