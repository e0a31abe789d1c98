// The format of a model-info file's bytes.
#include <Core/DMModelInfoFormat.h>

#include <cstring>
#include <string_view>

extern "C" {
// Tells a property list from other XML by searching the first bytes for marker text.
const CFStringRef kDMPlistTag = CFSTR("<plist");
const CFStringRef kDMXMLTag = CFSTR("<?xml");
}

DMModelInfoFormat DMModelInfoFormatForBytes(const char* bytes, std::size_t size) {
  if (!bytes) return kDMModelInfoFormatUnknown;
  std::string_view head(bytes, size < 200 ? size : 200);
  head = head.substr(0, head.find('\0'));
  // Tested before the XML marker because a property list normally opens with an XML declaration
  // too, and would otherwise be taken for plain XML.
  if (head.find("<plist") != std::string_view::npos) return kDMModelInfoFormatPlist;
  if (head.find("<?xml") != std::string_view::npos) return kDMModelInfoFormatXML;
  return kDMModelInfoFormatUnknown;
}
