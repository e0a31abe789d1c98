// Info-tree nodes over XML elements.
#include <Core/DMHelpers.h>
#include "xml/ADMXMLElementInfo.h"

#include <CoreFoundation/TRVCFOwner.h>

#include "support/DMText.h"

#include <cstdlib>

namespace {

// Presents an XML element as an info node by forwarding to the element it retains and wrapping
// each element it finds in a new info. The number, data and date reads all start from
// copyStringValue(), so they answer null for anything but a leaf whose value is a string. Infos
// over the same element share its kept value.
OBJC_REGISTER_CLASS(kADMXMLElementInfo, {"ADMXMLElementInfo", nullptr, nullptr, {}, {}});

ADMInfo* Wrap(ADMXMLNodeImp* node) {
  // Text, character data and a failed lookup all come out as null here, so callers need no check
  // of their own.
  ADMXMLElementImp* element = ADMXMLElementImp::elementOf(node);
  return element ? new ADMXMLElementInfo(element) : nullptr;
}

}  // namespace

ADMXMLElementInfo::ADMXMLElementInfo(ADMXMLElementImp* element)
    : _element(ObjectOwner<ADMXMLElementImp>::Retained(element)) {}

ADMXMLElementInfo::~ADMXMLElementInfo() = default;

CFStringRef ADMXMLElementInfo::copyStringValue() {
  if (!_element->isLeaf()) return nullptr;
  CFTypeRef text = _element->value();
  // The element keeps its value, so the caller is given a reference of its own to release.
  return text && CFGetTypeID(text) == CFStringGetTypeID() ? static_cast<CFStringRef>(CFRetain(text)) : nullptr;
}

CFNumberRef ADMXMLElementInfo::copyNumberValue() {
  TRVCFOwner<CFStringRef> text(copyStringValue());
  if (!text) return nullptr;
  const std::string bytes = dmcore::UTF8(text);
  text = TRVCFOwner<CFStringRef>();
  char* end = nullptr;
  float number = std::strtof(bytes.c_str(), &end);
  // No character consumed means no number: "12.5mm" reads as 12.5, while "mm" gives null.
  if (end == bytes.c_str()) return nullptr;
  return CFNumberCreate(nullptr, kCFNumberFloatType, &number);
}

CFDataRef ADMXMLElementInfo::copyDataValue() {
  TRVCFOwner<CFStringRef> text(copyStringValue());
  if (!text) return nullptr;
  // Base64 is tried first, so plain text that happens to decode is returned decoded.
  CFDataRef data = DMStringExtension::dataDecodedWithBase64(text);
  return data ? data : dmcore::NewData(dmcore::UTF8(text));
}

CFDateRef ADMXMLElementInfo::copyDateValue() {
  TRVCFOwner<CFStringRef> text(copyStringValue());
  return text ? DMStringExtension::dateUsingFormat(text, CFSTR("%Y-%m-%d %H:%M:%S %z")) : nullptr;
}

std::vector<ADMInfo*> ADMXMLElementInfo::copyAllInfos() {
  std::vector<ADMInfo*> infos;
  for (ADMXMLNodeImp* child : _element->children()) {
    // Only elements are wrapped, so a position in this list can differ from the position among the
    // children.
    if (ADMInfo* info = Wrap(child)) infos.push_back(info);
  }
  return infos;
}

ADMInfo* ADMXMLElementInfo::newInfoForPath(CFStringRef path) {
  std::vector<ADMXMLElementImp*> found = _element->elementsForXPath(path);
  return found.empty() ? nullptr : Wrap(found.front());
}

ADMInfo* ADMXMLElementInfo::newInfoNamed(CFStringRef name) { return Wrap(_element->elementNamed(name)); }

ADMInfo* ADMXMLElementInfo::newInfoNamedAtIndex(CFStringRef name, CFIndex index) {
  return Wrap(_element->elementNamedAtIndex(name, index));
}

ADMInfo* ADMXMLElementInfo::newInfoNamedWithProperties(CFStringRef name, CFDictionaryRef properties) {
  return Wrap(_element->elementNamedWithAttributes(name, properties));
}

ADMInfo* ADMXMLElementInfo::newInfoNamedWithPropertyValue(CFStringRef name, CFStringRef value, CFStringRef property) {
  return Wrap(_element->elementNamedWithAttributeValue(name, value, property));
}
