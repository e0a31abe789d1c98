// The UTF-8 text of a key or an expression, for the engine's maps.
#ifndef TRV_COMMANDFILTER_ADMTEMPLATEKEY_H
#define TRV_COMMANDFILTER_ADMTEMPLATEKEY_H

#include <CoreFoundation/CoreFoundation.h>

#include <string>

inline std::string ADMTemplateKey(CFStringRef text) {
  CFIndex length = CFStringGetLength(text);
  CFIndex needed = 0;
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &needed);
  std::string out(static_cast<size_t>(needed), '\0');
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                   reinterpret_cast<UInt8*>(out.data()), needed, nullptr);
  return out;
}

#endif
