// The XML coder: objects write themselves as XML text through the coder,
// and registered root classes are restored from such text. Every name,
// attribute text and value is written with & < > " ' escaped, and the
// parser undoes it, so any text round-trips.
#ifndef TRV_DEVICEMODEL_CORE_DMXMLCODER_H
#define TRV_DEVICEMODEL_CORE_DMXMLCODER_H

#include <Core/DMExport.h>
#include <Core/DMXML.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

#include <string>
#include <vector>

extern "C" {
DM_EXPORT extern const CFStringRef kDMXmlCoderRootObjectNameKey;       // "name"
DM_EXPORT extern const CFStringRef kDMXmlCoderRootObjectNameSpaceKey;  // "nameSpace"
}

class ADMXMLCoder;

// Taken by the objects of classes that archive themselves.
class DM_EXPORT ADMXMLCoding {
 public:
  virtual ~ADMXMLCoding();
  virtual void encodeWithXMLCoder(ADMXMLCoder* coder) = 0;
  // Fills a new object from its element; false when the element does not fit.
  virtual bool initWithXMLElement(ADMXMLElementImp* element) = 0;
};

// A value written between an element's tags: a CF value (a string as it is,
// a number or a boolean as its text) or an object that writes itself.
struct ADMXMLCoderValue {
  ADMXMLCoderValue(CFTypeRef v) : value(v) {}       // NOLINT: a list of values reads naturally
  ADMXMLCoderValue(ADMXMLCoding* o) : object(o) {}  // NOLINT
  CFTypeRef value = nullptr;
  ADMXMLCoding* object = nullptr;
};

class DM_EXPORT ADMXMLCoder : public objc::Object {
 public:
  const std::string& xmlString() const { return _xmlString; }
  void setXmlString(std::string text) { _xmlString = std::move(text); }
  // The root object's text (a new string), or NULL when it is not UTF-8.
  CFStringRef copyArchivedXMLStringWithRootObject(ADMXMLCoding* root);

  // An element without content, always with its end tag; nothing without a name.
  void encodeElement(CFStringRef name, CFDictionaryRef attributes);
  void encodeElement(CFStringRef name, const std::vector<ADMXMLCoderValue>& values, CFDictionaryRef attributes);
  // Attributes in the order of their names, so the text is the same on every run.
  void appendXMLAttributes(CFDictionaryRef attributes);
  void appendXMLAttribute(CFStringRef name, CFTypeRef value);
  void appendXMLValues(const std::vector<ADMXMLCoderValue>& values);

  // `properties` holds "name" and, optionally, "nameSpace"; a later class
  // for the same root replaces the earlier one.
  static void registerXMLRootObjectClass(objc::Class cls, CFDictionaryRef properties);
  // The object the text's root restores to (the caller releases it), or
  // NULL. A root whose namespace is registered with its name takes that
  // class before the one registered for the name alone.
  static objc::Object* newDecodedObject(CFStringRef text);

  // The text with & < > " ' written as entities.
  static std::string escaped(const std::string& text);

 private:
  std::string _xmlString;
};

#endif
