// Private: the UTF-8 text of CF strings for the C++ code built on this
// library (its tests, the frameworks, tools and plug-ins); not part of the C
// interface.
#ifndef TRV_COREFOUNDATION_CFSTRINGTEXT_H
#define TRV_COREFOUNDATION_CFSTRINGTEXT_H

#include <CoreFoundation/CFString.h>

#include <cstring>
#include <string>

namespace cftext {

// The text's bytes in `encoding`, "" for a null text. A unit the encoding
// cannot hold ends the bytes there, or stands as `lossByte` when one is
// given.
inline std::string Bytes(CFStringRef text, CFStringEncoding encoding, UInt8 lossByte = 0) {
  if (text == nullptr) return std::string();
  const CFRange all = CFRangeMake(0, CFStringGetLength(text));
  CFIndex size = 0;
  CFStringGetBytes(text, all, encoding, lossByte, false, nullptr, 0, &size);
  std::string out(static_cast<std::size_t>(size), '\0');
  CFStringGetBytes(text, all, encoding, lossByte, false, reinterpret_cast<UInt8*>(out.data()), size, nullptr);
  return out;
}

// The text's UTF-8 bytes, "" for a null text. A unit without a UTF-8 form
// (a lone surrogate) ends the bytes there, or stands as `lossByte` when one
// is given.
inline std::string UTF8(CFStringRef text, UInt8 lossByte = 0) { return Bytes(text, kCFStringEncodingUTF8, lossByte); }

// The whole text's UTF-8 bytes, zero characters included. False, with "",
// for a null text or one with a unit without a UTF-8 form.
inline bool UTF8(CFStringRef text, std::string& out) {
  out.clear();
  if (text == nullptr) return false;
  const CFRange all = CFRangeMake(0, CFStringGetLength(text));
  CFIndex size = 0;
  if (CFStringGetBytes(text, all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &size) != all.length) return false;
  out.assign(static_cast<std::size_t>(size), '\0');
  CFStringGetBytes(text, all, kCFStringEncodingUTF8, 0, false, reinterpret_cast<UInt8*>(out.data()), size, nullptr);
  return true;
}

// The text as a C string holds it: its UTF-8 bytes up to the first NUL.
// False, with "", for a null text or one with a unit without a UTF-8 form.
inline bool CString(CFStringRef text, std::string& out) {
  out.clear();
  if (text == nullptr) return false;
  const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
  out.assign(static_cast<std::size_t>(size), '\0');
  if (!CFStringGetCString(text, out.data(), size, kCFStringEncodingUTF8)) {
    out.clear();
    return false;
  }
  out.resize(std::strlen(out.c_str()));
  return true;
}

// The C-string text, or "" when there is none.
inline std::string CString(CFStringRef text) {
  std::string out;
  CString(text, out);
  return out;
}

}  // namespace cftext

#endif
