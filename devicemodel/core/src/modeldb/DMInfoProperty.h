// Private: a property of an info-tree node. XML trees carry properties as
// attributes; property-list trees have no attributes and carry them as a
// child entry of the same name.
#ifndef TRV_DEVICEMODEL_CORE_DMINFOPROPERTY_H
#define TRV_DEVICEMODEL_CORE_DMINFOPROPERTY_H

#include <Core/DMInfo.h>

#include <ObjectOwner.h>

namespace dmcore {
// The text of a child leaf; new, or NULL.
inline CFStringRef CopyChildText(ADMInfo* node, CFStringRef name) {
  ObjectOwner<ADMInfo> child(node ? node->newInfoNamed(name) : nullptr);
  return child ? child->copyStringValue() : nullptr;
}

// A new string, or NULL.
inline CFStringRef CopyProperty(ADMInfo* node, CFStringRef property) {
  if (!node) return nullptr;
  CFDictionaryRef properties = node->properties();
  CFTypeRef value = properties ? CFDictionaryGetValue(properties, property) : nullptr;
  if (value && CFGetTypeID(value) == CFStringGetTypeID()) return static_cast<CFStringRef>(CFRetain(value));
  if (properties) return nullptr;
  return CopyChildText(node, property);
}

// The child of the name selected by a property value (a new reference), or NULL.
inline ADMInfo* NewChild(ADMInfo* node, CFStringRef name, CFStringRef property, CFStringRef value) {
  return node && value ? node->newInfoNamedWithPropertyValue(name, value, property) : nullptr;
}
}  // namespace dmcore

#endif
