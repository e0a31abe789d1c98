// XML documents: parsers live in plug-in bundles and build trees of the
// framework's own nodes, which clients read as info trees (DMInfo.h); the
// factory finds a parser by its class name and makes info trees of
// documents.
#ifndef TRV_DEVICEMODEL_CORE_DMXML_H
#define TRV_DEVICEMODEL_CORE_DMXML_H

#include <Core/DMExport.h>
#include <Core/DMInfo.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

// A document's element, of the framework's or a parser plug-in's class.
class ADMXMLElementImp;

// A parser of whole XML documents, from a plug-in bundle.
class DM_EXPORT ADMXMLParser : public objc::Object {
 public:
  // The root element (the caller releases it), or NULL with a new error
  // text in `*errorDescription` when it is given.
  virtual ADMXMLElementImp* newRootFromData(CFDataRef data, CFStringRef* errorDescription) = 0;
  virtual ADMXMLElementImp* newRootFromString(CFStringRef text, CFStringRef* errorDescription) = 0;
};

class DM_EXPORT ADMXMLParserFactory : public objc::Object {
 public:
  static ADMXMLParserFactory* defaultFactory();  // not retained
  // A new parser of the class, loaded from the plug-in that lists it under
  // "DMPlugInClasses" in this framework's plug-in folder; NULL when none.
  ADMXMLParser* newParserNamed(CFStringRef className);
  ADMXMLParser* newCFXMLParser() { return newParserNamed(CFSTR("ADMCFXMLParserImp")); }
  ADMXMLParser* newLibXMLParser() { return newParserNamed(CFSTR("ADMLibXMLParserImp")); }
  ADMXMLParser* newDefaultParser() { return newLibXMLParser(); }
  // The info tree of a document read by the default parser (the caller
  // releases it), or NULL, with a new error text in `*errorDescription`
  // when it is given and the parser gave one.
  ADMInfo* newInfoFromData(CFDataRef data, CFStringRef* errorDescription = nullptr);
  ADMInfo* newInfoFromString(CFStringRef text, CFStringRef* errorDescription = nullptr);
};

#endif
