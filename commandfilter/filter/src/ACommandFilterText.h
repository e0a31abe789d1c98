// The UTF-8 bytes of a CF text ("" for none), for the filter's maps and lines.
#ifndef TRV_COMMANDFILTER_ACOMMANDFILTERTEXT_H
#define TRV_COMMANDFILTER_ACOMMANDFILTERTEXT_H

#include <CoreFoundation/CoreFoundation.h>

#include <string>

inline std::string ACommandFilterUTF8(CFStringRef text) {
  if (!text) return std::string();
  const CFIndex length = CFStringGetLength(text);
  CFIndex used = 0;
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used);
  std::string out(static_cast<std::size_t>(used), '\0');
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                   reinterpret_cast<UInt8*>(out.data()), used, nullptr);
  return out;
}

#endif
