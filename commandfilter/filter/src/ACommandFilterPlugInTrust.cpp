// Executor plug-ins run inside the filter, which CUPS starts only when its
// own program is root's and writable by no one else: a plug-in bundle gets
// the same check, on every file and folder in it, before its code is loaded.
#include <commandfilter/ACommandFilterPlugInManager.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A bundle holding more than this, or deeper folders, is not walked: refused.
constexpr int kLargestBundle = 1024;
constexpr int kDeepestFolder = 8;

bool SafelyOwned(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool ACommandFilterPlugInIsTrusted(const std::string& bundlePath) {
  if (!SafelyOwned(bundlePath)) return false;
  namespace fs = std::filesystem;
  std::error_code error;
  int seen = 0;
  fs::recursive_directory_iterator it(bundlePath, fs::directory_options::follow_directory_symlink, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (++seen > kLargestBundle || it.depth() > kDeepestFolder || !SafelyOwned(it->path().string())) return false;
  }
  return !error;
}
