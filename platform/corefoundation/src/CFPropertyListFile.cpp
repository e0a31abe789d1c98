// Property lists from files and bytes, bounded by the caller's cap.
#include <CoreFoundation/CFPropertyListFile.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>

#include "CFDataPrivate.h"
#include "CFRuntime.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

void ReportReadError(CFErrorRef* error, CFIndex code, const std::string& reason) {
  if (error == nullptr) return;
  TRVCFOwner<CFStringRef> text(__CFStringCreateFromUTF8(reason));
  const void* keys[] = {kCFErrorDescriptionKey};
  const void* values[] = {text.get()};
  TRVCFOwner<CFDictionaryRef> info(
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  *error = CFErrorCreate(nullptr, kCFErrorDomainCocoa, code, info);
}

// The reader's error, its description led by `where`.
void LeadErrorWith(CFErrorRef* error, const std::string& where) {
  // Nothing to do when the caller wants no error or the reader set none.
  if (error == nullptr || *error == nullptr) return;
  // Takes over the reader's reference so the old error is freed once its text and code have been
  // used. The caller's pointer is cleared before the new error replaces it.
  TRVCFOwner<CFErrorRef> reader(*error);
  *error = nullptr;
  TRVCFOwner<CFStringRef> description(CFErrorCopyDescription(reader));
  // The code is kept and only the text changes: "no data to read" for a.plist becomes "a.plist: no
  // data to read".
  ReportReadError(error, CFErrorGetCode(reader),
                  where + ": " + (description ? __CFStringToUTF8(description) : std::string()));
}

// The file's bytes, at most `maxBytes` of them; null, with the reason, for
// a file that cannot be read, is no regular file or is longer.
CFDataRef ReadFileWithinCap(const char* path, CFIndex maxBytes, std::string* reason) {
  int error = 0;
  CFDataRef data = __CFDataCreateWithFile(path, &error, static_cast<size_t>(maxBytes), true);
  // The common causes get a plain text, such as "longer than 1024 bytes" for a cap of 1024; other
  // errors use the system's message.
  if (data == nullptr)
    *reason = error == EFBIG                       ? "longer than " + std::to_string(maxBytes) + " bytes"
              : error == EISDIR || error == EINVAL ? std::string("not a regular file")
                                                   : std::string(std::strerror(error));
  return data;
}

// Takes over the caller's reference to `list`. A dictionary is passed on, null is passed on with
// the error already set by the reading call, and anything else is released and reported.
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
  // A negative cap must be stopped here: the cast to size_t in ReadFileWithinCap would turn it
  // into a huge limit.
  if (path == nullptr || *path == '\0' || maxBytes < 0) {
    ReportReadError(error, kCFPropertyListReadStreamError, "no file to read");
    return nullptr;
  }
  std::string reason;
  TRVCFOwner<CFDataRef> data(ReadFileWithinCap(path, maxBytes, &reason));
  if (data.get() == nullptr) {
    ReportReadError(error, kCFPropertyListReadStreamError, std::string(path) + ": " + reason);
    return nullptr;
  }
  CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, options, nullptr, error);
  // The reader knows only bytes, so the path is put in front of its message here. Failures to read
  // the file already carry it.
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
  // The bytes are wrapped, not copied, and kCFAllocatorNull keeps the data object from freeing
  // them. The buffer stays the caller's and must remain valid during the call.
  TRVCFOwner<CFDataRef> data(CFDataCreateWithBytesNoCopy(nullptr, bytes, length, kCFAllocatorNull));
  return CFPropertyListCreateWithData(nullptr, data, options, nullptr, error);
}

CFDictionaryRef CFPropertyListCreateDictionaryWithFile(const char* path, CFIndex maxBytes, CFErrorRef* error) {
  // A null path has already been reported by the inner call; the empty string only avoids building
  // a std::string from null.
  return DictionaryOrError(CFPropertyListCreateWithFile(path, maxBytes, kCFPropertyListImmutable, error),
                           path ? path : "", error);
}

CFDictionaryRef CFPropertyListCreateDictionaryWithBytes(const UInt8* bytes, CFIndex length, CFErrorRef* error) {
  // There is no path to name, so a fixed label leads the error when the root is not a dictionary.
  return DictionaryOrError(CFPropertyListCreateWithBytes(bytes, length, kCFPropertyListImmutable, error),
                           "property list", error);
}

}  // extern "C"
