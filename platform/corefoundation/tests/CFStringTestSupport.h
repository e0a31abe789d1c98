// Helpers shared by the string tests: an owner for created objects and
// conversions between CFString and UTF-8 / UTF-16 text.
#ifndef TRV_COREFOUNDATION_TESTS_CFSTRINGTESTSUPPORT_H
#define TRV_COREFOUNDATION_TESTS_CFSTRINGTESTSUPPORT_H

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <string>
#include <utility>
#include <vector>

// Builds owned strings from UTF-8 or UTF-16 input and turns results back into standard strings
// that tests can compare. The builders put each newly created reference straight into an owner,
// while the two readers only borrow their argument.
template <class T>
using CFOwned = TRVCFOwner<T>;

using OwnedString = CFOwned<CFStringRef>;
using OwnedMutableString = CFOwned<CFMutableStringRef>;

inline OwnedString Str(const char* utf8) {
  return OwnedString(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8));
}

// Goes through an immutable string that lives only until the return. The 0 sets no limit on the
// length of the copy.
inline OwnedMutableString MutableStr(const char* utf8) {
  OwnedString s = Str(utf8);
  return OwnedMutableString(CFStringCreateMutableCopy(nullptr, 0, s));
}

// Takes the length from the argument and decodes nothing, so zeros and lone surrogates can be part
// of the text.
inline OwnedString StrUnits(const std::u16string& units) {
  return OwnedString(CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units.data()),
                                                  static_cast<CFIndex>(units.size())));
}

// UTF-8 text of a string; "<null>" for null so that failures read clearly.
inline std::string Text(CFStringRef s) {
  if (s == nullptr) return "<null>";
  CFIndex length = CFStringGetLength(s);
  CFIndex needed = 0;
  // With no buffer this call only counts the bytes, as é is one unit but two bytes. The second
  // call must use the same range and loss byte, or the count would not fit.
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &needed);
  std::string out(static_cast<size_t>(needed), '\0');
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, reinterpret_cast<UInt8*>(out.data()),
                   needed, nullptr);
  return out;
}

inline std::u16string Units(CFStringRef s) {
  std::u16string out(static_cast<size_t>(CFStringGetLength(s)), u'\0');
  // CFStringGetCharacters writes UniChar, a different type from char16_t, so the units are copied
  // over one by one.
  std::vector<UniChar> buffer(out.size());
  CFStringGetCharacters(s, CFRangeMake(0, static_cast<CFIndex>(out.size())), buffer.data());
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(buffer[i]);
  return out;
}

#endif
