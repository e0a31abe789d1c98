// Reading the entries of a printer dictionary of the printer-browser
// framework: a missing entry, or one of another type, reads as unset.
#ifndef TOLVAST_PRINTERDICTIONARY_H
#define TOLVAST_PRINTERDICTIONARY_H

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include <Tolvast/PrinterAddress.h>

#include <cstdint>
#include <string>

#include "CFText.h"

namespace tolvast {

inline CFTypeRef DictValue(CFDictionaryRef d, CFStringRef key, CFTypeID type) {
  CFTypeRef v = d != nullptr && CFGetTypeID(d) == CFDictionaryGetTypeID() ? CFDictionaryGetValue(d, key) : nullptr;
  return v != nullptr && CFGetTypeID(v) == type ? v : nullptr;
}

inline OptString DictString(CFDictionaryRef d, CFStringRef key) {
  auto s = static_cast<CFStringRef>(DictValue(d, key, CFStringGetTypeID()));
  return s != nullptr ? OptString(Utf8(s)) : std::nullopt;
}

inline CFDictionaryRef DictDictionary(CFDictionaryRef d, CFStringRef key) {
  return static_cast<CFDictionaryRef>(DictValue(d, key, CFDictionaryGetTypeID()));
}

// The number's value as a 64-bit integer, 0 when missing.
inline std::int64_t DictInteger(CFDictionaryRef d, CFStringRef key) {
  auto n = static_cast<CFNumberRef>(DictValue(d, key, CFNumberGetTypeID()));
  std::int64_t value = 0;
  if (n != nullptr && !CFNumberGetValue(n, kCFNumberSInt64Type, &value)) value = 0;
  return value;
}

inline std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace tolvast

#endif
