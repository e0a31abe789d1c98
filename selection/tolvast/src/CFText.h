// A CF string's text as UTF-8 (characters UTF-8 cannot hold become '?'); an
// empty text for no string.
#ifndef TOLVAST_CFTEXT_H
#define TOLVAST_CFTEXT_H

#include <CoreFoundation/CFString.h>

#include <string>

namespace tolvast {

inline std::string Utf8(CFStringRef s) {
  if (s == nullptr) return std::string();
  CFIndex length = CFStringGetLength(s);
  std::string out(static_cast<size_t>(length) * 4, '\0');
  CFIndex used = 0;
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                   reinterpret_cast<UInt8*>(out.data()), static_cast<CFIndex>(out.size()), &used);
  out.resize(static_cast<size_t>(used));
  return out;
}

}  // namespace tolvast

#endif
