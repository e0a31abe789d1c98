// URL resources: whole-file reads and writes, properties and deletion on
// the local file system ("file" URLs only).
#include <CoreFoundation/CFURL.h>

#include <CoreFoundation/CFNumber.h>

#include "CFDataPrivate.h"
#include "CFURLInternal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// Reads, writes, inspects and deletes local files and folders named by URLs. The entry points
// first turn the URL into a POSIX path, then call the system, and translate errno into the CFURL
// error codes here. Properties go through one lookup by key, used both for single requests and for
// filling a dictionary. Writing checks the requested properties first, then creates the file or
// folder, and sets the mode last. Error pointers are optional throughout.
SInt32 ErrorFor(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kCFURLResourceNotFoundError;
    case EACCES:
    case EPERM:
    case EROFS:
      return kCFURLResourceAccessViolationError;
    default:
      return kCFURLUnknownError;
  }
}

// Returning false lets a Boolean function report and leave in one statement; functions that return
// objects call it and then return null themselves.
bool Fail(SInt32* errorCode, SInt32 code) {
  if (errorCode) *errorCode = code;
  return false;
}

bool Succeed(SInt32* errorCode) {
  if (errorCode) *errorCode = 0;
  return true;
}

// The absolute file-system path of a file URL, and whether it names a folder.
bool ResourcePath(CFURLRef url, std::string& path, bool& isDirectory, SInt32* errorCode) {
  if (!__CFURLCast(url)) return Fail(errorCode, kCFURLImproperArgumentsError);
  // A malformed escape or an empty path also ends up under this code, since the path helper gives
  // only a yes or no.
  if (!__CFURLGetPOSIXPath(url, path)) return Fail(errorCode, kCFURLUnknownSchemeError);
  // The answer comes from the URL's form and not from the disk. It has to be asked of the URL
  // because the path above has already lost its trailing slash.
  isDirectory = CFURLHasDirectoryPath(url);
  return true;
}

CFNumberRef NewNumber(SInt64 value) { return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value); }

// Entries sorted by name; a folder entry (never a symbolic link) gets a
// directory path.
CFArrayRef CopyDirectoryContents(const std::string& folder, SInt32* errorCode) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    Fail(errorCode, ErrorFor(errno));
    return nullptr;
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir returns entries in no promised order; sorting by bytes makes the result repeatable.
  std::sort(names.begin(), names.end());
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  // The root already ends in a slash, so "etc" becomes "/etc" and not "//etc".
  std::string prefix = folder == "/" ? folder : folder + "/";
  for (const std::string& name : names) {
    std::string path = prefix + name;
    struct stat st;
    // lstat does not follow links, so a link to a folder is listed as a plain entry. An entry that
    // has vanished since the listing also counts as not a folder.
    bool isFolder = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    CFURLRef entryURL = __CFURLCreateWithPOSIXPath(path, isFolder);
    if (entryURL) {
      CFArrayAppendValue(array, entryURL);
      // The array holds its own reference, so the one from creation is dropped here. A name that
      // cannot be turned into a URL is left out.
      CFRelease(entryURL);
    }
  }
  return array;
}

// One property's value (retained), or null when it cannot be read.
CFTypeRef CopyProperty(const std::string& path, CFStringRef key, SInt32* errorCode) {
  struct stat st;
  // stat follows links, so a link whose target is gone counts as missing.
  bool exists = stat(path.c_str(), &st) == 0;
  // Saved at once because later calls may change errno; it has a meaning only when exists is
  // false.
  int err = errno;
  // This key always yields a value: whatever made stat fail, the answer is false and no error is
  // set.
  if (CFEqual(key, kCFURLFileExists)) return CFRetain(exists ? kCFBooleanTrue : kCFBooleanFalse);
  if (CFEqual(key, kCFURLFileDirectoryContents)) {
    // A missing path goes on to opendir, whose own errno then supplies the error code.
    if (exists && !S_ISDIR(st.st_mode)) {
      Fail(errorCode, kCFURLUnknownError);
      return nullptr;
    }
    return CopyDirectoryContents(path, errorCode);
  }
  // Tested before existence, so an unknown key is reported as such even when the file is missing.
  if (!CFEqual(key, kCFURLFileLength) && !CFEqual(key, kCFURLFilePOSIXMode)) {
    Fail(errorCode, kCFURLUnknownPropertyKeyError);
    return nullptr;
  }
  if (!exists) {
    Fail(errorCode, ErrorFor(err));
    return nullptr;
  }
  if (CFEqual(key, kCFURLFileLength)) return NewNumber(static_cast<SInt64>(st.st_size));
  // The file type bits stay in along with the permissions: a regular file with mode 0644 reads as
  // octal 100644, which is 33188.
  return NewNumber(static_cast<SInt64>(st.st_mode & 0xFFFF));
}

bool ReadFile(const std::string& path, CFDataRef* data, SInt32* errorCode) {
  int err = 0;
  *data = __CFDataCreateWithFile(path, &err);
  return *data ? Succeed(errorCode) : Fail(errorCode, ErrorFor(err));
}

bool WriteFile(const std::string& path, CFDataRef data, mode_t createMode, SInt32* errorCode) {
  // createMode matters only when the file is new; an existing file is emptied and keeps its
  // permissions.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, createMode);
  if (fd < 0) return Fail(errorCode, ErrorFor(errno));
  const UInt8* bytes = CFDataGetBytePtr(data);
  CFIndex left = CFDataGetLength(data);
  while (left > 0) {
    ssize_t n = write(fd, bytes, static_cast<size_t>(left));
    // Interrupted before anything was written, so the same bytes are tried again without moving
    // on.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is saved before close can overwrite it. A write of zero bytes sets no errno and is
      // treated as EIO, which keeps the loop from spinning.
      int err = n < 0 ? errno : EIO;
      close(fd);
      return Fail(errorCode, ErrorFor(err));
    }
    // write may take less than it was given: of 10000 bytes it might accept 4096, and the next
    // pass sends the remaining 5904.
    bytes += n;
    left -= n;
  }
  // Some file systems report a delayed write error only at close, so its result decides success
  // too.
  if (close(fd) != 0) return Fail(errorCode, ErrorFor(errno));
  return true;
}

}  // namespace

extern "C" {

const CFStringRef kCFURLFileExists = CFSTR("kCFURLFileExists");
const CFStringRef kCFURLFileDirectoryContents = CFSTR("kCFURLFileDirectoryContents");
const CFStringRef kCFURLFileLength = CFSTR("kCFURLFileLength");
const CFStringRef kCFURLFilePOSIXMode = CFSTR("kCFURLFilePOSIXMode");

Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef, CFURLRef url, CFDataRef* resourceData,
                                                 CFDictionaryRef* properties, CFArrayRef desiredProperties,
                                                 SInt32* errorCode) {
  // Both outputs are cleared before anything can fail, so a caller never sees a stale pointer
  // after an error.
  if (resourceData) *resourceData = nullptr;
  if (properties) *properties = nullptr;
  std::string path;
  bool isDirectory = false;
  if (!ResourcePath(url, path, isDirectory, errorCode)) return false;
  if (resourceData && !ReadFile(path, resourceData, errorCode)) return false;
  if (properties) {
    static const CFStringRef all[] = {kCFURLFileExists, kCFURLFileDirectoryContents, kCFURLFileLength,
                                      kCFURLFilePOSIXMode};
    std::vector<CFStringRef> keys;
    // A null list asks for all four properties, while an empty list asks for none and succeeds
    // with an empty dictionary.
    if (desiredProperties) {
      for (CFIndex i = 0; i < CFArrayGetCount(desiredProperties); ++i) {
        keys.push_back(static_cast<CFStringRef>(CFArrayGetValueAtIndex(desiredProperties, i)));
      }
    } else {
      keys.assign(std::begin(all), std::end(all));
    }
    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    SInt32 firstError = 0;
    for (CFStringRef key : keys) {
      SInt32 err = 0;
      CFTypeRef value = CopyProperty(path, key, &err);
      if (value) {
        CFDictionarySetValue(dict, key, value);
        CFRelease(value);
      } else if (firstError == 0) {
        // Only the first failure is remembered, for use if nothing can be read. For a regular file
        // and the full list, the directory contents fail and the other three values are still
        // returned.
        firstError = err;
      }
    }
    *properties = dict;
    // Asked properties that cannot be read are left out; the call fails
    // only when none of them could be read.
    if (CFDictionaryGetCount(dict) == 0 && !keys.empty()) {
      // The data was read before the properties, so it must be given up here; a failed call leaves
      // the caller nothing to release.
      if (resourceData && *resourceData) {
        CFRelease(*resourceData);
        *resourceData = nullptr;
      }
      CFRelease(dict);
      *properties = nullptr;
      return Fail(errorCode, firstError);
    }
  }
  return Succeed(errorCode);
}

CFTypeRef CFURLCreatePropertyFromResource(CFAllocatorRef, CFURLRef url, CFStringRef property, SInt32* errorCode) {
  std::string path;
  bool isDirectory = false;
  if (!property || !ResourcePath(url, path, isDirectory, errorCode)) return nullptr;
  SInt32 err = 0;
  CFTypeRef value = CopyProperty(path, property, &err);
  // CopyProperty leaves its error argument alone on success, so the 0 is written here.
  if (errorCode) *errorCode = value ? 0 : err;
  return value;
}

Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef dataToWrite, CFDictionaryRef propertiesToWrite,
                                              SInt32* errorCode) {
  std::string path;
  bool isDirectory = false;
  if (!ResourcePath(url, path, isDirectory, errorCode)) return false;
  // Only the POSIX mode can be written; check the properties before
  // anything is touched.
  bool hasMode = false;
  mode_t mode = 0;
  if (propertiesToWrite && CFDictionaryGetCount(propertiesToWrite) > 0) {
    CFIndex count = CFDictionaryGetCount(propertiesToWrite);
    std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(propertiesToWrite, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
      if (!CFEqual(keys[i], kCFURLFilePOSIXMode)) return Fail(errorCode, kCFURLPropertyKeyUnavailableError);
      SInt64 value = 0;
      if (CFGetTypeID(values[i]) != CFNumberGetTypeID() ||
          !CFNumberGetValue(static_cast<CFNumberRef>(values[i]), kCFNumberSInt64Type, &value)) {
        return Fail(errorCode, kCFURLImproperArgumentsError);
      }
      hasMode = true;
      // Drops the file type bits and keeps the permissions with set-user-ID, set-group-ID and
      // sticky. A mode read as octal 100644 can therefore be passed back and becomes 0644.
      mode = static_cast<mode_t>(value & 07777);
    }
  }
  if (dataToWrite) {
    // A new file or folder is made with at most the asked permissions, and
    // gets them exactly from the chmod below, whatever the umask.
    if (isDirectory) {
      struct stat st;
      // A folder that already exists counts as success. For a folder URL the data only signals
      // that it should be created; its bytes are not used.
      if (mkdir(path.c_str(), hasMode ? (mode & 0777) : 0777) != 0 &&
          !(errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        return Fail(errorCode, ErrorFor(errno));
      }
    } else if (!WriteFile(path, dataToWrite, hasMode ? (mode & 0777) : 0666, errorCode)) {
      return false;
    }
  }
  if (hasMode) {
    // chmod comes after creation because the umask may have removed bits, and because the special
    // bits were masked off above. Without data, this changes the mode of an existing item only.
    if (chmod(path.c_str(), mode) != 0) return Fail(errorCode, ErrorFor(errno));
  } else if (!dataToWrite) {
    struct stat st;
    // With neither data nor a mode there is nothing to write, so the call only confirms that the
    // item exists.
    if (stat(path.c_str(), &st) != 0) return Fail(errorCode, ErrorFor(errno));
  }
  return Succeed(errorCode);
}

Boolean CFURLDestroyResource(CFURLRef url, SInt32* errorCode) {
  std::string path;
  bool isDirectory = false;
  if (!ResourcePath(url, path, isDirectory, errorCode)) return false;
  struct stat st;
  // lstat looks at the link itself, so a link to a folder is removed with unlink and its target
  // stays. rmdir removes only an empty folder, so one with contents makes the call fail.
  if (lstat(path.c_str(), &st) != 0) return Fail(errorCode, ErrorFor(errno));
  int rc = S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
  return rc == 0 ? Succeed(errorCode) : Fail(errorCode, ErrorFor(errno));
}

}  // extern "C"
