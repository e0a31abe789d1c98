// The standard folders: domain and folder type mapped to places on this
// system (the table is in CoreServices.h).
#include <CoreServices/CoreServices.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Answers a usable absolute path or an empty string, so an unset, empty or relative variable looks
// the same to the callers and sends them to their fallback.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string Home() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  // Holds the strings that pw points into, so the path has to be copied into the returned string
  // before this buffer goes.
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  // A zero return alone is not enough: getpwuid_r also returns 0, with found left null, when the
  // user has no entry.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return std::string();
}

// An unknown home stays empty instead of turning "/Desktop" into a folder at the root.
std::string UnderHome(const char* rest) {
  std::string home = Home();
  return home.empty() ? home : home + rest;
}

std::string EnvOr(const char* name, const std::string& fallback) {
  std::string value = AbsoluteEnv(name);
  return value.empty() ? fallback : value;
}

// An empty string means that the domain has no such folder or that its place cannot be worked out;
// FSFindFolder turns it into fnfErr.
std::string FolderPath(FSVolumeRefNum domain, OSType type) {
  if (domain == kUserDomain) {
    switch (type) {
      case kDesktopFolderType:
        return UnderHome("/Desktop");
      case kTemporaryFolderType:
        return EnvOr("TMPDIR", "/tmp");
      case kCachedDataFolderType:
        return EnvOr("XDG_CACHE_HOME", UnderHome("/.cache"));
      case kPreferencesFolderType:
        return EnvOr("XDG_CONFIG_HOME", UnderHome("/.config"));
      case kApplicationSupportFolderType:
        return EnvOr("XDG_DATA_HOME", UnderHome("/.local/share"));
      case kPrintersFolderType:
        return UnderHome("/.local/share/Printers");
      default:
        return std::string();
    }
  }
  bool local = domain == kLocalDomain;
  if (!local && domain != kSystemDomain) return std::string();
  switch (type) {
    case kTemporaryFolderType:
      return local ? EnvOr("TMPDIR", "/tmp") : "/tmp";
    case kCachedDataFolderType:
      return "/var/cache";
    case kPreferencesFolderType:
      return "/etc";
    case kApplicationSupportFolderType:
      return local ? "/usr/local/share" : "/usr/share";
    case kPrintersFolderType:
      return local ? "/opt/Printers" : "/usr/share/Printers";
    default:
      return std::string();
  }
}

// stat follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p; the mode is applied after creation so the umask does not cut it.
bool MakeFolders(const std::string& path, mode_t mode) {
  // Ends the recursion at the nearest existing ancestor, whose mode stays as it is; only folders
  // made here get the chmod below.
  if (IsFolder(path)) return true;
  std::string::size_type slash = path.rfind('/');
  // A slash at 0 means that the parent is the root, so "/a/b" recurses to "/a" and stops there.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), mode)) return false;
  // Another process may make the folder between the check and mkdir; that is success, provided it
  // is a folder.
  if (mkdir(path.c_str(), mode) != 0) return errno == EEXIST && IsFolder(path);
  return chmod(path.c_str(), mode) == 0;
}

}  // namespace

extern "C" {

OSErr FSFindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef) {
  if (!foundRef) return paramErr;
  std::string path = FolderPath(vRefNum, folderType);
  if (path.empty()) return fnfErr;
  // "/tmp/" becomes "/tmp", while "/" alone is kept. MakeFolders relies on this, as it takes what
  // follows the last slash for the folder's name.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  // The NUL needs a byte too, so the longest path that fits has 4095 bytes.
  if (path.size() >= sizeof foundRef->path) return paramErr;
  // An existing folder is answered without regard to its mode; the mode matters only when one is
  // made.
  if (!IsFolder(path) && !(createFolder && MakeFolders(path, vRefNum == kUserDomain ? 0700 : 0755))) return fnfErr;
  std::memcpy(foundRef->path, path.c_str(), path.size() + 1);
  return noErr;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
  if (!ref || !path) return paramErr;
  size_t length = strnlen(ref->path, sizeof ref->path);
  // Leaves room for the NUL: a maxPathSize of 4 takes a path of at most 3 bytes. An empty path is
  // no reference to a folder.
  if (length == 0 || length >= maxPathSize) return paramErr;
  std::memcpy(path, ref->path, length + 1);
  return noErr;
}

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* ref) {
  if (!ref) return nullptr;
  size_t length = strnlen(ref->path, sizeof ref->path);
  // A length equal to the array's size means that no NUL was found, so the contents are not a
  // path.
  if (length == 0 || length == sizeof ref->path) return nullptr;
  return CFURLCreateFromFileSystemRepresentation(allocator, reinterpret_cast<const UInt8*>(ref->path),
                                                 static_cast<CFIndex>(length), true);
}

}  // extern "C"
