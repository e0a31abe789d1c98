// Private: UTF-8 text of CF strings and back, for the helpers.
#ifndef TRV_DEVICEMODEL_CORE_DMTEXT_H
#define TRV_DEVICEMODEL_CORE_DMTEXT_H

#include <CoreFoundation/CoreFoundation.h>

#include <string>

namespace dmcore {
// The text's UTF-8 bytes; false for a null string or one that cannot be converted.
bool UTF8(CFStringRef s, std::string& out);
std::string UTF8(CFStringRef s);
// A new string; NULL when the bytes are not UTF-8.
CFStringRef NewString(const std::string& utf8);
CFDataRef NewData(const std::string& bytes);
std::string Bytes(CFDataRef data);
// The text in URL notation (DMStringExtension::stringByEncodingToURLNotation).
std::string URLEncoded(const std::string& utf8);
}  // namespace dmcore

#endif
