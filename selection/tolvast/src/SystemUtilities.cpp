// Processes through posix_spawn and /proc.
#include <Tolvast/SystemUtilities.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <trvutils/SystemVersion.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

#include "CFText.h"

extern char** environ;

namespace tolvast {

namespace {

constexpr std::streamoff kMaxInfoPlistSize = 1 << 20;

// The bundle's Info.plist as a dictionary, or null.
TRVCFOwner<CFDictionaryRef> ReadInfoPlist(const std::string& bundle) {
  std::ifstream in(bundle + "/Contents/Info.plist", std::ios::binary);
  if (!in) return TRVCFOwner<CFDictionaryRef>(nullptr);
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // Catches an empty file and a failed tellg, which gives -1, and keeps the buffer below at
  // 1048576 bytes or less.
  if (size <= 0 || size > kMaxInfoPlistSize) return TRVCFOwner<CFDictionaryRef>(nullptr);
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return TRVCFOwner<CFDictionaryRef>(nullptr);
  TRVCFOwner<CFDataRef> data(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  CFPropertyListRef plist =
      data.get() != nullptr ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr)
                            : nullptr;
  // A property list may have another type at its root, such as an array. That one is released
  // here, because only a dictionary is handed to the returned owner.
  if (plist != nullptr && CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
    CFRelease(plist);
    plist = nullptr;
  }
  return TRVCFOwner<CFDictionaryRef>(static_cast<CFDictionaryRef>(plist));
}

// A null dictionary, a missing key and a value that is not a string all give an empty string, so
// callers need not test what ReadInfoPlist returned.
std::string InfoString(CFDictionaryRef info, CFStringRef key) {
  CFTypeRef v = info != nullptr ? CFDictionaryGetValue(info, key) : nullptr;
  return v != nullptr && CFGetTypeID(v) == CFStringGetTypeID() ? Utf8(static_cast<CFStringRef>(v)) : std::string();
}

// The bundle's signature as a 32-bit code; 0 without one.
std::uint32_t BundleSignature(const std::string& bundle) {
  TRVCFOwner<CFDictionaryRef> info = ReadInfoPlist(bundle);
  std::string text = InfoString(info.get(), CFSTR("CFBundleSignature"));
  // The length is counted in UTF-8 bytes, so four characters outside ASCII do not qualify.
  if (text.size() != 4) return 0;
  std::uint32_t code = 0;
  // The first character ends in the highest byte: "ABCD" gives 0x41424344. Reading as unsigned
  // char keeps bytes above 0x7F from setting the higher bits.
  for (unsigned char c : text)
    code = code << 8 | c;
  return code;
}

// The program to run for an application file.
std::string ProgramOf(const std::string& application) {
  struct stat st {};
  // A path that is not a folder, or does not exist, is returned unchanged; a wrong one shows up
  // later, when posix_spawn fails. Only a folder is treated as a bundle.
  if (::stat(application.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return application;
  TRVCFOwner<CFDictionaryRef> info = ReadInfoPlist(application);
  std::string name = InfoString(info.get(), CFSTR("CFBundleExecutable"));
  // The name is one item of the bundle's MacOS folder, never a path.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::string();
  return application + "/Contents/MacOS/" + name;
}

}  // namespace

bool RunningInOSX() { return trvutils::GetSystemVersion() >= 0x1000; }

ProcessSerialNumber LaunchApp(const std::string& application, std::uint16_t) {
  ProcessSerialNumber psn;
  std::string program = ProgramOf(application);
  // An empty name means a bundle without a usable executable entry. The default psn is returned,
  // as for the other failures below.
  if (program.empty()) return psn;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return psn;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return psn;
  }
  // The new program reads end-of-file from its standard input instead of sharing the caller's.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // A session of its own detaches the program from the caller's terminal and process group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // argv needs writable characters, so the path is copied with its final null. The copy must last
  // until posix_spawn returns.
  std::vector<char> arg0(program.begin(), program.end());
  arg0.push_back('\0');
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  // The process id is stored in the low half of the serial number, where ApplicationIsRunning puts
  // it too.
  if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ) == 0 && pid > 0)
    psn.lowLongOfPSN = static_cast<std::uint32_t>(pid);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return psn;
}

bool ApplicationIsRunning(std::uint32_t signature, ProcessSerialNumber* psn) {
  if (psn != nullptr) *psn = ProcessSerialNumber();
  std::vector<long> pids;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc)) {
      char* end = nullptr;
      long pid = std::strtol(entry->d_name, &end, 10);
      // The whole entry name must be a positive number, which leaves out entries such as "self"
      // and "meminfo".
      if (end != entry->d_name && *end == '\0' && pid > 0) pids.push_back(pid);
    }
    ::closedir(proc);
  }
  // readdir promises no order; sorting makes the lowest matching process id win.
  std::sort(pids.begin(), pids.end());
  std::map<std::string, std::uint32_t> signatures;  // bundle -> signature, read once per walk
  for (long pid : pids) {
    char exe[PATH_MAX];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = ::readlink(link.c_str(), exe, sizeof exe - 1);
    // The link may be unreadable, or the process may have ended since the folder was read; such
    // entries are skipped.
    if (n <= 0) continue;
    // readlink writes no final null, so the length has to come from n.
    std::string path(exe, static_cast<size_t>(n));
    size_t at = path.rfind(".app/Contents/MacOS/");
    if (at == std::string::npos) continue;
    // The 4 keeps ".app" in the name: for "/opt/X.app/Contents/MacOS/X" at is 6, and the first 10
    // characters are "/opt/X.app". rfind picks the innermost bundle if one lies inside another.
    std::string bundle = path.substr(0, at + 4);
    auto known = signatures.find(bundle);
    if (known == signatures.end()) known = signatures.emplace(bundle, BundleSignature(bundle)).first;
    // 0 marks a bundle without a signature, so asking for signature 0 finds nothing rather than
    // some unsigned application.
    if (known->second != signature || signature == 0) continue;
    if (psn != nullptr) psn->lowLongOfPSN = static_cast<std::uint32_t>(pid);
    return true;
  }
  return false;
}

}  // namespace tolvast
