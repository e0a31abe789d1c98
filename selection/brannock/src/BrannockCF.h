// Private: small helpers over the CF types the plug-in reads.
#ifndef BRANNOCK_BRANNOCKCF_H
#define BRANNOCK_BRANNOCKCF_H

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <initializer_list>
#include <string>

#include "CFStringText.h"

namespace brannock {

// Used for references the code owns, such as Create and Copy results; lent ones stay plain
// pointers.
template <class T>
using Owned = TRVCFOwner<T>;

// Dictionaries and property lists may hold values of any type, so the type is checked before the
// cast. The reference is passed on unretained, with null for a mismatch; the two helpers below do
// the same.
inline CFStringRef AsString(CFTypeRef v) {
  return v != nullptr && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
}
inline CFDictionaryRef AsDictionary(CFTypeRef v) {
  return v != nullptr && CFGetTypeID(v) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(v) : nullptr;
}
inline CFDataRef AsData(CFTypeRef v) {
  return v != nullptr && CFGetTypeID(v) == CFDataGetTypeID() ? static_cast<CFDataRef>(v) : nullptr;
}
// An immutable property list of any format; owned, or null.
inline CFPropertyListRef ParsePropertyList(CFDataRef data) {
  // The top-level type is not checked here, so callers go through AsDictionary.
  return data ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr) : nullptr;
}
// The parts joined; owned.
inline CFStringRef Join(std::initializer_list<CFStringRef> parts) {
  CFMutableStringRef s = CFStringCreateMutable(nullptr, 0);
  // Parts must not be null; callers put an empty string in place of a missing one.
  for (CFStringRef p : parts)
    CFStringAppend(s, p);
  return s;
}
// Returns an owned string, or null when the bytes are not valid UTF-8.
inline CFStringRef MakeString(const std::string& utf8) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()),
                                 static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
}
inline std::string Utf8(CFStringRef s) { return cftext::UTF8(s, '?'); }

}  // namespace brannock

#endif
