// Helpers for the container, number and property-list tests.
#ifndef TRV_COREFOUNDATION_TESTS_CFCONTAINERTESTSUPPORT_H
#define TRV_COREFOUNDATION_TESTS_CFCONTAINERTESTSUPPORT_H

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <string>
#include <utility>

namespace cftest {

// Takes over the reference a Create or Copy call returns and releases it at the end of its scope;
// the release counts in the tests depend on this.
template <class T>
using Owned = TRVCFOwner<T>;

inline Owned<CFStringRef> Str(const char* utf8) {
  return Owned<CFStringRef>(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8));
}

inline std::string Text(CFTypeRef string) {
  // Null is ruled out before the type is asked for, and the type before the cast. Failures come
  // back as marker text that shows up in a comparison.
  if (string == nullptr || CFGetTypeID(string) != CFStringGetTypeID()) return "<not a string>";
  auto s = static_cast<CFStringRef>(string);
  // Worst-case UTF-8 size plus one byte for the terminating zero.
  CFIndex n = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
  std::string out(static_cast<size_t>(n), '\0');
  if (!CFStringGetCString(s, out.data(), n, kCFStringEncodingUTF8)) return "<unconvertible>";
  // Drops the unused tail by cutting at the first zero byte.
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

inline std::string Describe(CFTypeRef value) {
  Owned<CFStringRef> d(CFCopyDescription(value));
  return Text(d);
}

template <class T>
Owned<CFNumberRef> Num(CFNumberType type, T value) {
  // The number is read through the pointer as the given type, so that type must not be wider than
  // T.
  return Owned<CFNumberRef>(CFNumberCreate(nullptr, type, &value));
}

inline Owned<CFDataRef> Bytes(const std::string& bytes) {
  return Owned<CFDataRef>(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}

inline std::string BytesOf(CFDataRef data) {
  // Null gives the same result as empty data.
  if (data == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}

}  // namespace cftest

#endif
