// Application preferences: one property-list file per application.
#include <CoreFoundation/CFPreferences.h>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>

#include "CFPropertyListPrivate.h"
#include "CFRuntime.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {

// Guards the map of stores and the contents of the dictionaries in it.
std::mutex gLock;
std::map<std::string, CFMutableDictionaryRef>& Stores() {
  static auto* stores = new std::map<std::string, CFMutableDictionaryRef>();  // kept until exit
  return *stores;
}

// The user's preferences folder (the user-domain preferences folder of the
// standard-folder table).
std::string PreferencesFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Only absolute paths count; a relative or empty value falls through to the next source. With
  // XDG_CONFIG_HOME unset and HOME=/home/u the result is /home/u/.config. An empty result means no
  // folder was found.
  if (config && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  struct passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? std::string(pw->pw_dir) + "/.config" : std::string();
}

// Null and kCFPreferencesCurrentApplication both mean the running program, named by its main
// bundle's identifier or, failing that, by the file name of its executable.
std::string ApplicationName(CFStringRef applicationID) {
  if (applicationID && !CFEqual(applicationID, kCFPreferencesCurrentApplication)) {
    return __CFStringToUTF8(applicationID);
  }
  CFStringRef id = CFBundleGetIdentifier(CFBundleGetMainBundle());
  if (id) return __CFStringToUTF8(id);
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return std::string();
  // readlink adds no terminating zero, so the string is built from the returned length.
  std::string path(exe, static_cast<size_t>(n));
  // "/usr/bin/tool" gives "tool". Without a slash, npos + 1 wraps to 0 and the whole text is kept.
  return path.substr(path.rfind('/') + 1);
}

// The file of an application; empty for a name that is no plain file name.
std::string StorePath(const std::string& app) {
  // "org.example.app" becomes org.example.app.plist in the folder, while "../x" and "a/b" get no
  // path, so a name cannot lead out of the folder.
  if (app.empty() || app[0] == '.' || app.find('/') != std::string::npos) return std::string();
  std::string folder = PreferencesFolder();
  return folder.empty() ? folder : folder + "/" + app + ".plist";
}

CFMutableDictionaryRef NewStore() {
  return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// The store of an application, read from its file on first use.
CFMutableDictionaryRef Store(const std::string& app) {
  auto found = Stores().find(app);
  if (found != Stores().end()) return found->second;
  CFMutableDictionaryRef store = nullptr;
  if (CFDictionaryRef plist =
          __CFPropertyListCreateDictionaryWithFile(StorePath(app), kCFPropertyListMutableContainers)) {
    store = CFDictionaryCreateMutableCopy(nullptr, 0, plist);
    CFRelease(plist);
  }
  if (!store) store = NewStore();
  // An empty store is remembered too, so the file is tried once per application; later changes to
  // it on disk are not picked up.
  Stores()[app] = store;
  return store;
}

}  // namespace

extern "C" {

const CFStringRef kCFPreferencesCurrentApplication = CFSTR("kCFPreferencesCurrentApplication");

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) {
  if (!key) return nullptr;
  std::string app = ApplicationName(applicationID);
  if (app.empty()) return nullptr;
  std::lock_guard<std::mutex> guard(gLock);
  CFTypeRef value = CFDictionaryGetValue(Store(app), key);
  // Retained while the lock is still held; otherwise another thread could replace the value and
  // free it before the caller owns it.
  return value ? CFRetain(value) : nullptr;
}

// Changes only the store in memory; CFPreferencesAppSynchronize writes it out. A null value
// removes the key.
void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID) {
  if (!key) return;
  std::string app = ApplicationName(applicationID);
  if (app.empty()) return;
  std::lock_guard<std::mutex> guard(gLock);
  if (value) {
    CFDictionarySetValue(Store(app), key, value);
  } else {
    CFDictionaryRemoveValue(Store(app), key);
  }
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID) {
  std::string app = ApplicationName(applicationID);
  std::string path = StorePath(app);
  if (path.empty()) return false;
  std::lock_guard<std::mutex> guard(gLock);
  CFDataRef data = CFPropertyListCreateData(nullptr, Store(app), kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  if (!data) return false;
  // Written beside the file and renamed over it, so a failed write never
  // leaves a half file behind.
  std::string folder = path.substr(0, path.rfind('/'));
  // The result is not checked: the folder often exists already, and if it could not be made,
  // mkstemp fails next.
  mkdir(folder.c_str(), 0700);
  // The temporary file shares the target's folder because rename cannot cross file systems.
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  bool ok = fd >= 0;
  if (ok) {
    const UInt8* bytes = CFDataGetBytePtr(data);
    CFIndex left = CFDataGetLength(data);
    while (ok && left > 0) {
      ssize_t n = write(fd, bytes, static_cast<size_t>(left));
      // Interrupted before anything was written, so the same bytes are tried again.
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      // A write may be short: with 100 bytes left and 60 written, the next turn sends the other
      // 40.
      bytes += n > 0 ? n : 0;
      left -= n > 0 ? n : 0;
    }
    // close stands first so that the descriptor is closed even after a failed write, and its own
    // error also stops the rename.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
  }
  CFRelease(data);
  return ok;
}

}  // extern "C"
