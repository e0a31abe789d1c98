// Executor plug-ins run inside the filter, which CUPS starts only when its
// own program is root's and writable by no one else: a plug-in's code gets
// the same check before it is loaded.
#include <commandfilter/ACommandFilterPlugInManager.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// More entries in a bundle's MacOS folder than a plug-in has: not checked
// one by one, refused.
constexpr int kLargestExecutableFolder = 64;

bool SafelyOwned(const std::string& path, bool mustExist) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return !mustExist;
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool ACommandFilterPlugInIsTrusted(const std::string& bundlePath) {
  const std::string macOS = bundlePath + "/Contents/MacOS";
  if (!SafelyOwned(bundlePath, true) || !SafelyOwned(bundlePath + "/Contents", false) ||
      !SafelyOwned(bundlePath + "/Contents/Info.plist", false) || !SafelyOwned(macOS, false))
    return false;
  std::error_code error;
  int seen = 0;
  for (std::filesystem::directory_iterator it(macOS, error), end; !error && it != end; it.increment(error)) {
    if (++seen > kLargestExecutableFolder || !SafelyOwned(it->path().string(), true)) return false;
  }
  return true;
}
