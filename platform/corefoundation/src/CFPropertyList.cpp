/*
 * Reads, writes, copies and checks property lists. Reading goes through one function that picks
 * the format from the leading bytes and hands the data to the binary, XML or strings-file reader;
 * the public calls differ mainly in how they report failure. Writing accepts only XML and binary
 * and leaves the encoding to a shared writer. Deep copy and the validity check are recursive walks
 * over the same set of types, both bounded by kCFPropertyListMaxDepth. Results of the create and
 * copy calls belong to the caller, and null means failure.
 */
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include "CFDataPrivate.h"
#include "CFPropertyListPrivate.h"
#include "CFRuntime.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The caller owns the returned error. The text and the dictionary are held by owners that drop
// their references on return.
CFErrorRef MakeError(CFIndex code, const std::string& reason) {
  TRVCFOwner<CFStringRef> text(__CFStringCreateFromUTF8(reason));
  const void* keys[] = {kCFErrorDescriptionKey};
  const void* values[] = {text.get()};
  TRVCFOwner<CFDictionaryRef> info(
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  return CFErrorCreate(nullptr, kCFErrorDomainCocoa, code, info);
}

// With no place to put the error, none is built. Otherwise the caller of the public function must
// release it.
void Report(CFErrorRef* error, CFIndex code, const std::string& reason) {
  if (error) *error = MakeError(code, reason);
}

bool IsSpace(UInt8 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first character that is not white space is '<' (XML); handles a
// UTF-8 byte-order mark.
bool LooksLikeXML(const UInt8* b, size_t n) {
  // The mark EF BB BF is three bytes long, so the scan starts at 3 when it is there and at 0
  // otherwise.
  size_t k = n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
  while (k < n && IsSpace(b[k]))
    ++k;
  return k < n && b[k] == '<';
}

// UTF-16 text with a byte-order mark whose first character that is not
// white space is '<': converted to UTF-8 for the XML reader.
bool UTF16XMLToUTF8(const UInt8* b, size_t n, std::string* out) {
  // Four bytes are the least that can hold the mark and one UTF-16 unit.
  if (n < 4 || !((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) return false;
  const bool big = b[0] == 0xFE;
  size_t k = 2;
  for (; k + 1 < n; k += 2) {
    // The mark decides the byte order: after FE FF the bytes 00 3C give '<', after FF FE the bytes
    // 3C 00 do.
    UniChar c = big ? UniChar(b[k] << 8 | b[k + 1]) : UniChar(b[k + 1] << 8 | b[k]);
    if (c == '<') break;
    // Other text may still be a strings file, so this only says it is not XML and lets Read go on
    // to that reader.
    if (!(c == ' ' || c == '\t' || c == '\r' || c == '\n')) return false;
  }
  // The loop ran out of whole units without meeting '<'; a single odd byte at the end is not
  // looked at.
  if (k + 1 >= n) return false;
  // The whole buffer is passed, mark included, since CFString takes the byte order from it.
  TRVCFOwner<CFStringRef> s(CFStringCreateWithBytes(nullptr, b, static_cast<CFIndex>(n), kCFStringEncodingUTF16, true));
  if (s.get() == nullptr) return false;
  *out = __CFStringToUTF8(s);
  return true;
}

// On success the caller owns the result and `format`, if given, is set. On failure the result is
// null, `format` is left alone, and `code` and `reason` describe the problem. The code begins as
// the corrupt-data error and changes only for an unknown binary version.
CFPropertyListRef Read(CFDataRef data, CFOptionFlags options, CFPropertyListFormat* format, std::string* reason,
                       CFIndex* code) {
  *code = kCFPropertyListReadCorruptError;
  const CFIndex length = CFDataGetLength(data);
  if (data == nullptr || CFGetTypeID(data) != CFDataGetTypeID() || length <= 0) {
    *reason = "no data to read";
    return nullptr;
  }
  const UInt8* bytes = CFDataGetBytePtr(data);
  const auto n = static_cast<size_t>(length);
  CFPropertyListRef result = nullptr;
  CFPropertyListFormat found = 0;
  // The tests run from the most to the least distinctive. A strings file has no signature of its
  // own, so its reader comes last and gets whatever the others did not claim.
  if (n >= 6 && std::memcmp(bytes, "bplist", 6) == 0) {
    // Only "bplist00" is read; "bplist15" or a bare "bplist" ends here. The length test comes
    // first so that the comparison stays inside the data.
    if (n < 8 || std::memcmp(bytes + 6, "00", 2) != 0) {
      *code = kCFPropertyListReadUnknownVersionError;
      *reason = "unknown binary property list version";
      return nullptr;
    }
    result = __CFPropertyListReadBinary(bytes, n, options, reason);
    found = kCFPropertyListBinaryFormat_v1_0;
  } else if (LooksLikeXML(bytes, n)) {
    result = __CFPropertyListReadXML(reinterpret_cast<const char*>(bytes), n, options, reason);
    found = kCFPropertyListXMLFormat_v1_0;
  } else if (std::string utf8; UTF16XMLToUTF8(bytes, n, &utf8)) {
    result = __CFPropertyListReadXML(utf8.data(), utf8.size(), options, reason);
    found = kCFPropertyListXMLFormat_v1_0;
  } else {
    result = __CFStringsFileRead(bytes, n, options, reason);
    found = kCFPropertyListOpenStepFormat;
  }
  if (result != nullptr && format != nullptr) *format = found;
  return result;
}

// ---- deep copy and validity ----------------------------------------------

CFTypeRef DeepCopy(CFTypeRef value, CFOptionFlags options, int depth) {
  if (value == nullptr || depth > kCFPropertyListMaxDepth) return nullptr;
  const CFTypeID type = CFGetTypeID(value);
  // There are three levels: immutable copies everything as fixed, mutable containers changes
  // arrays and dictionaries only, and containers-and-leaves makes strings and data mutable as
  // well.
  const bool leaves = options == kCFPropertyListMutableContainersAndLeaves;
  const bool containers = options != kCFPropertyListImmutable;
  if (type == CFStringGetTypeID()) {
    auto s = static_cast<CFStringRef>(value);
    return leaves ? static_cast<CFTypeRef>(CFStringCreateMutableCopy(nullptr, 0, s)) : CFStringCreateCopy(nullptr, s);
  }
  if (type == CFDataGetTypeID()) {
    auto d = static_cast<CFDataRef>(value);
    return leaves ? static_cast<CFTypeRef>(CFDataCreateMutableCopy(nullptr, 0, d)) : CFDataCreateCopy(nullptr, d);
  }
  if (type == CFNumberGetTypeID() || type == CFBooleanGetTypeID() || type == CFDateGetTypeID())
    return CFRetain(value);  // immutable leaves
  if (type == CFArrayGetTypeID()) {
    auto a = static_cast<CFArrayRef>(value);
    // The owner frees a partly filled copy when an item fails and the function returns early.
    TRVCFOwner<CFMutableArrayRef> copy(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (CFIndex k = 0, n = CFArrayGetCount(a); k < n; ++k) {
      TRVCFOwner<CFTypeRef> item(DeepCopy(CFArrayGetValueAtIndex(a, k), options, depth + 1));
      if (item.get() == nullptr) return nullptr;
      // The array takes its own reference; the item's owner drops the first one at the end of each
      // turn.
      CFArrayAppendValue(copy, item);
    }
    if (containers) return copy.release();
    // The items are already deep copies, so the outer array alone still has to be made immutable.
    // The mutable one is freed by its owner.
    return CFArrayCreateCopy(nullptr, copy);
  }
  if (type == CFDictionaryGetTypeID()) {
    auto d = static_cast<CFDictionaryRef>(value);
    const CFIndex n = CFDictionaryGetCount(d);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
    TRVCFOwner<CFMutableDictionaryRef> copy(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (CFIndex k = 0; k < n; ++k) {
      // Keys are copied as immutable strings whatever the options say. A key of another type
      // leaves `key` null, which leaves `item` null and so fails the copy.
      TRVCFOwner<CFStringRef> key(CFGetTypeID(keys[k]) == CFStringGetTypeID()
                                      ? CFStringCreateCopy(nullptr, static_cast<CFStringRef>(keys[k]))
                                      : nullptr);
      TRVCFOwner<CFTypeRef> item(key.get() ? DeepCopy(values[k], options, depth + 1) : nullptr);
      if (item.get() == nullptr) return nullptr;
      CFDictionarySetValue(copy, key, item);
    }
    if (containers) return copy.release();
    return CFDictionaryCreateCopy(nullptr, copy);
  }
  return nullptr;
}

// Follows the same types and depth limit as DeepCopy but copies nothing. The root counts as depth
// 0, and the first invalid item ends the walk.
bool IsValid(CFTypeRef value, CFPropertyListFormat format, int depth) {
  if (value == nullptr || depth > kCFPropertyListMaxDepth) return false;
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID() || type == CFDataGetTypeID()) return true;
  if (type == CFNumberGetTypeID() || type == CFBooleanGetTypeID() || type == CFDateGetTypeID())
    return format != kCFPropertyListOpenStepFormat;  // the text format holds only strings and data
  if (type == CFArrayGetTypeID()) {
    auto a = static_cast<CFArrayRef>(value);
    for (CFIndex k = 0, n = CFArrayGetCount(a); k < n; ++k)
      if (!IsValid(CFArrayGetValueAtIndex(a, k), format, depth + 1)) return false;
    return true;
  }
  if (type == CFDictionaryGetTypeID()) {
    auto d = static_cast<CFDictionaryRef>(value);
    const CFIndex n = CFDictionaryGetCount(d);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
    // The key's type is tested before its value is visited, so a dictionary with a key that is not
    // a string is refused in every format.
    for (CFIndex k = 0; k < n; ++k)
      if (CFGetTypeID(keys[k]) != CFStringGetTypeID() || !IsValid(values[k], format, depth + 1)) return false;
    return true;
  }
  return false;
}

}  // namespace

CFDictionaryRef __CFPropertyListCreateDictionaryWithFile(const std::string& path, CFOptionFlags options) {
  int err = 0;
  TRVCFOwner<CFDataRef> data(__CFDataCreateWithFile(path, &err));
  if (data.get() == nullptr) return nullptr;
  // Both outputs are passed as null, so a caller cannot tell a missing file from a damaged one or
  // from a list whose root is no dictionary.
  TRVCFOwner<CFTypeRef> plist(CFPropertyListCreateWithData(nullptr, data, options, nullptr, nullptr));
  if (plist.get() == nullptr || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return nullptr;
  // release hands the reference to the caller; without it the owner would free the dictionary on
  // return.
  return static_cast<CFDictionaryRef>(plist.release());
}

extern "C" {

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef allocator, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat* format, CFErrorRef* error) {
  // Cleared first, so that after a success the caller does not find an old error there.
  if (error) *error = nullptr;
  std::string reason;
  CFIndex code = kCFPropertyListReadCorruptError;
  CFPropertyListRef result = Read(data, options, format, &reason, &code);
  // A reader may fail without giving a reason; the error then carries a general text instead of an
  // empty one.
  if (result == nullptr) Report(error, code, reason.empty() ? "unreadable property list" : reason);
  return result;
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags options, CFErrorRef* error) {
  if (error) *error = nullptr;
  if (propertyList == nullptr) {
    Report(error, kCFPropertyListWriteStreamError, "no property list to write");
    return nullptr;
  }
  // The OpenStep format can be read but not written, so it is refused before the writer is called.
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0) {
    Report(error, kCFPropertyListWriteStreamError, "property lists are written only as XML or binary");
    return nullptr;
  }
  std::string reason;
  CFDataRef data = __CFPropertyListWrite(propertyList, format, &reason);
  if (data == nullptr) Report(error, kCFPropertyListWriteStreamError, reason);
  return data;
}

// Despite its name it accepts every format Read knows. Failure is reported as a string, which the
// caller must release, and the error code is dropped.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption, CFStringRef* errorString) {
  if (errorString) *errorString = nullptr;
  std::string reason;
  CFIndex code = 0;
  CFPropertyListRef result = Read(xmlData, mutabilityOption, nullptr, &reason, &code);
  if (result == nullptr && errorString) *errorString = __CFStringCreateFromUTF8(reason);
  return result;
}

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList) {
  return CFPropertyListCreateData(allocator, propertyList, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
}

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption) {
  // Counting starts at 0 here and grows by one for each container entered.
  return DeepCopy(propertyList, mutabilityOption, 0);
}

Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
  // An unknown format value is refused here, because IsValid only singles out OpenStep and would
  // treat any other value like XML or binary.
  if (format != kCFPropertyListOpenStepFormat && format != kCFPropertyListXMLFormat_v1_0 &&
      format != kCFPropertyListBinaryFormat_v1_0)
    return false;
  return IsValid(plist, format, 0);
}

}  // extern "C"
