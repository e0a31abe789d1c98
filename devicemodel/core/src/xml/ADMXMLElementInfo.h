// Private: info-tree nodes over XML elements (clients make them through
// the parser factory): an element's attributes are the
// node's properties, its child elements the node's children, and a leaf's
// text its value.
#ifndef TRV_DEVICEMODEL_CORE_ADMXMLELEMENTINFO_H
#define TRV_DEVICEMODEL_CORE_ADMXMLELEMENTINFO_H

#include <Core/DMInfo.h>

#include "xml/ADMXMLNodeImp.h"

#include <ObjectOwner.h>

class DM_EXPORT ADMXMLElementInfo : public ADMInfo {
 public:
  explicit ADMXMLElementInfo(ADMXMLElementImp* element);  // retained
  ~ADMXMLElementInfo() override;
  ADMXMLElementImp* element() const { return _element; }

  CFTypeRef value() override { return _element->value(); }
  CFStringRef copyStringValue() override;  // a leaf's text
  CFNumberRef copyNumberValue() override;  // a leaf's leading decimal value (single precision)
  CFDataRef copyDataValue() override;      // a leaf's base64 bytes, else its UTF-8 bytes
  CFDateRef copyDateValue() override;      // a leaf read as "YYYY-MM-DD HH:MM:SS +HHMM"
  CFIndex count() override { return _element->elementsCount(); }
  std::vector<ADMInfo*> copyAllInfos() override;
  // The first element the parser's element class finds for the path.
  ADMInfo* newInfoForPath(CFStringRef path) override;
  ADMInfo* newInfoNamed(CFStringRef name) override;
  ADMInfo* newInfoNamedAtIndex(CFStringRef name, CFIndex index) override;
  ADMInfo* newInfoNamedWithProperties(CFStringRef name, CFDictionaryRef properties) override;
  ADMInfo* newInfoNamedWithPropertyValue(CFStringRef name, CFStringRef value, CFStringRef property) override;
  CFStringRef name() override { return _element->name(); }
  CFDictionaryRef properties() override { return _element->attributes(); }

 private:
  ObjectOwner<ADMXMLElementImp> _element;
};

#endif
