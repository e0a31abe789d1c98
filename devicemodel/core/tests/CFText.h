// Private to the tests: strings made from text, and read back as text.
#ifndef TRV_DEVICEMODEL_CORE_TESTS_CFTEXT_H
#define TRV_DEVICEMODEL_CORE_TESTS_CFTEXT_H

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <string>

namespace dmtest {

// A new string of the UTF-8 text; the caller releases it.
inline CFStringRef Str(const std::string& s) {
  return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8);
}

// The UTF-8 text of a string; "(none)" for NULL or an object of another type.
inline std::string Text(CFTypeRef s) {
  if (!s || CFGetTypeID(s) != CFStringGetTypeID()) return "(none)";
  CFStringRef string = static_cast<CFStringRef>(s);
  std::string buffer(
      static_cast<std::size_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8)) + 1,
      '\0');
  if (!CFStringGetCString(string, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8)) {
    return "(none)";
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

}  // namespace dmtest

#endif  // TRV_DEVICEMODEL_CORE_TESTS_CFTEXT_H
