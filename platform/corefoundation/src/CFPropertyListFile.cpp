// Property lists from files and bytes, bounded by the caller's cap.
#include <CoreFoundation/CFPropertyListFile.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>

#include "CFDataPrivate.h"
#include "CFOwner.h"
#include "CFRuntime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace {

void ReportReadError(CFErrorRef* error, CFIndex code, const std::string& reason) {
  if (error == nullptr) return;
  __CFOwner<CFStringRef> text(__CFStringCreateFromUTF8(reason));
  const void* keys[] = {kCFErrorDescriptionKey};
  const void* values[] = {text.get()};
  __CFOwner<CFDictionaryRef> info(
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  *error = CFErrorCreate(nullptr, kCFErrorDomainCocoa, code, info);
}

// The reader's error, its description led by `where`.
void LeadErrorWith(CFErrorRef* error, const std::string& where) {
  if (error == nullptr || *error == nullptr) return;
  __CFOwner<CFErrorRef> reader(*error);
  *error = nullptr;
  __CFOwner<CFStringRef> description(CFErrorCopyDescription(reader));
  ReportReadError(error, CFErrorGetCode(reader),
                  where + ": " + (description ? __CFStringToUTF8(description) : std::string()));
}

// The file's bytes, at most `maxBytes` of them; null, with the reason, for
// a file that cannot be read, is no regular file or is longer.
CFDataRef ReadFileWithinCap(const char* path, CFIndex maxBytes, std::string* reason) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = "not a regular file";
    close(fd);
    return nullptr;
  }
  const auto cap = static_cast<size_t>(maxBytes);
  if (static_cast<unsigned long long>(st.st_size) > cap) {
    *reason = "longer than " + std::to_string(maxBytes) + " bytes";
    close(fd);
    return nullptr;
  }
  // Room for what the file holds now and one byte more, to see a file that
  // grew past the cap meanwhile.
  __CFDataBytes bytes(static_cast<size_t>(st.st_size) + 1);
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > cap) break;
      bytes.resize(std::min(bytes.size() * 2, cap + 1));
    }
    const ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = std::strerror(errno);
      close(fd);
      return nullptr;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  if (used > cap) {
    *reason = "longer than " + std::to_string(maxBytes) + " bytes";
    return nullptr;
  }
  bytes.resize(used);
  CFDataRef data = __CFDataCreateTakingBytes(std::move(bytes));
  if (data == nullptr) *reason = "out of memory";
  return data;
}

CFDictionaryRef DictionaryOrError(CFPropertyListRef list, const std::string& where, CFErrorRef* error) {
  if (list == nullptr || CFGetTypeID(list) == CFDictionaryGetTypeID()) return static_cast<CFDictionaryRef>(list);
  CFRelease(list);
  ReportReadError(error, kCFPropertyListReadCorruptError, where + ": holds no dictionary");
  return nullptr;
}

}  // namespace

extern "C" {

CFPropertyListRef CFPropertyListCreateWithFile(const char* path, CFIndex maxBytes, CFOptionFlags options,
                                               CFErrorRef* error) {
  if (error) *error = nullptr;
  if (path == nullptr || *path == '\0' || maxBytes < 0) {
    ReportReadError(error, kCFPropertyListReadStreamError, "no file to read");
    return nullptr;
  }
  std::string reason;
  __CFOwner<CFDataRef> data(ReadFileWithinCap(path, maxBytes, &reason));
  if (data.get() == nullptr) {
    ReportReadError(error, kCFPropertyListReadStreamError, std::string(path) + ": " + reason);
    return nullptr;
  }
  CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, options, nullptr, error);
  if (list == nullptr) LeadErrorWith(error, path);
  return list;
}

CFPropertyListRef CFPropertyListCreateWithBytes(const UInt8* bytes, CFIndex length, CFOptionFlags options,
                                                CFErrorRef* error) {
  if (error) *error = nullptr;
  if (bytes == nullptr || length <= 0) {
    ReportReadError(error, kCFPropertyListReadCorruptError, "no data to read");
    return nullptr;
  }
  __CFOwner<CFDataRef> data(CFDataCreateWithBytesNoCopy(nullptr, bytes, length, kCFAllocatorNull));
  return CFPropertyListCreateWithData(nullptr, data, options, nullptr, error);
}

CFDictionaryRef CFPropertyListCreateDictionaryWithFile(const char* path, CFIndex maxBytes, CFErrorRef* error) {
  return DictionaryOrError(CFPropertyListCreateWithFile(path, maxBytes, kCFPropertyListImmutable, error),
                           path ? path : "", error);
}

CFDictionaryRef CFPropertyListCreateDictionaryWithBytes(const UInt8* bytes, CFIndex length, CFErrorRef* error) {
  return DictionaryOrError(CFPropertyListCreateWithBytes(bytes, length, kCFPropertyListImmutable, error),
                           "property list", error);
}

}  // extern "C"
