/*
 * Finds installed application bundles by their identifier and gets hold of a process that takes
 * launch events, starting the program when none listens. InstalledBundle walks the folder
 * ApplicationsFolder names and reads each candidate through BundleIdentifierAt; BundleExecutableAt
 * gives the program path inside a bundle, of the kind RunningOrStarted takes. Whether an
 * application runs is judged by its launch socket, through ListeningProcess, not by a process
 * list.
 */
#include "LaunchEvent/ApplicationRegistry.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "CFStringText.h"
#include "LaunchEvent/EventSocket.h"

extern char** environ;

namespace launchevent {

namespace {

bool EndsWithApp(std::string_view name) { return name.size() > 4 && name.substr(name.size() - 4) == ".app"; }

}  // namespace

std::string ApplicationsFolder() {
  // An empty or relative value counts as unset.
  const char* folder = std::getenv("TRV_APPLICATIONS_DIR");
  return folder && folder[0] == '/' ? folder : "/opt/Printers/Varnholt/Applications";
}

std::optional<std::string> BundleIdentifierAt(const std::string& bundlePath) {
  TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(bundlePath.data()), static_cast<CFIndex>(bundlePath.size()), true));
  if (!url) return std::nullopt;
  TRVCFOwner<CFBundleRef> bundle(CFBundleCreate(nullptr, url));
  if (!bundle) return std::nullopt;
  std::string identifier = cftext::CString(CFBundleGetIdentifier(bundle));
  if (identifier.empty()) return std::nullopt;
  return identifier;
}

std::string BundleExecutableAt(const std::string& bundlePath) {
  TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(bundlePath.data()), static_cast<CFIndex>(bundlePath.size()), true));
  TRVCFOwner<CFBundleRef> bundle(url ? CFBundleCreate(nullptr, url) : nullptr);
  TRVCFOwner<CFURLRef> executable(bundle ? CFBundleCopyExecutableURL(bundle) : nullptr);
  UInt8 path[4096];
  if (executable && CFURLGetFileSystemRepresentation(executable, true, path, sizeof path))
    return reinterpret_cast<const char*>(path);
  // Without an answer from the bundle the name comes from the folder: "/a/Foo.app/" loses its
  // slash, then ".app", and gives Contents/MacOS/Foo under the bundle path.
  std::string name = bundlePath;
  while (name.size() > 1 && name.back() == '/')
    name.pop_back();
  name = name.substr(name.find_last_of('/') + 1);
  if (EndsWithApp(name)) name.resize(name.size() - 4);
  return bundlePath + "/Contents/MacOS/" + name;
}

std::optional<std::string> InstalledBundle(std::string_view bundleIdentifier) {
  const std::string folder = ApplicationsFolder();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = readdir(dir)) {
    if (!EndsWithApp(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    // An entry whose identifier cannot be read gives none, which equals no identifier. With two
    // matching bundles the first in readdir order wins, and that order is not sorted.
    if (BundleIdentifierAt(path) == bundleIdentifier) {
      found = path;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string EnclosingBundle(const std::string& path) {
  std::string current = path;
  // Drops one component a round, so the innermost bundle wins: "/a/Foo.app/Contents/MacOS/Foo"
  // ends at "/a/Foo.app". "/" alone, or a last name without a slash, ends the search.
  while (current.size() > 1) {
    const std::size_t slash = current.find_last_of('/');
    const std::string name = slash == std::string::npos ? current : current.substr(slash + 1);
    if (EndsWithApp(name)) return current;
    if (slash == std::string::npos) break;
    current.erase(slash == 0 ? 1 : slash);
  }
  return {};
}

bool StartProgram(const std::string& executable) {
  if (access(executable.c_str(), X_OK) != 0) return false;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own detaches the program from the caller's terminal and process group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  char* const argv[] = {const_cast<char*>(executable.c_str()), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, executable.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  return failed == 0;
}

pid_t RunningOrStarted(std::string_view bundleIdentifier, const std::string& executable, const LaunchWait& wait,
                       bool& started) {
  // Stays true for a process that already listened; false means the start itself failed. A result
  // of 0 with `started` true means that no one listened within the tries.
  started = true;
  if (const pid_t pid = ListeningProcess(bundleIdentifier); pid != 0) return pid;
  if (!StartProgram(executable)) {
    started = false;
    return 0;
  }
  for (int i = 0; i < wait.tries; ++i) {
    // Looks first and pauses between looks, so 5 tries pause 4 times.
    if (i > 0) {
      if (wait.pause)
        wait.pause(wait.step);
      else
        std::this_thread::sleep_for(wait.step);
    }
    if (const pid_t pid = ListeningProcess(bundleIdentifier); pid != 0) return pid;
  }
  return 0;
}

}  // namespace launchevent
