// The XML parser factory: parsers are classes of plug-in bundles in this
// framework's plug-in folder, each listing its class under "DMPlugInClasses".
#include <Core/DMLog.h>
#include <Core/DMPlugInManager.h>
#include <Core/DMXML.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <objcruntime/ClassCache.h>

#include "support/DMText.h"
#include "xml/ADMXMLElementInfo.h"
#include "xml/ADMXMLNodeImp.h"

#include <map>
#include <mutex>
#include <string>

namespace {

OBJC_REGISTER_CLASS(kADMXMLParserFactory, {"ADMXMLParserFactory", nullptr, nullptr, {}, {}});

// Parser classes found, by name: a plug-in stays loaded once its class is
// registered, so the folder is searched once per class.
objc::ClassCache& Found() {
  static auto* found = new objc::ClassCache();
  return *found;
}

}  // namespace

ADMXMLParserFactory* ADMXMLParserFactory::defaultFactory() {
  static ADMXMLParserFactory* factory = new ADMXMLParserFactory();
  return factory;
}

ADMXMLParser* ADMXMLParserFactory::newParserNamed(CFStringRef className) {
  std::string name;
  if (!dmcore::UTF8(className, name) || name.empty()) return nullptr;
  objc::Class cls = Found().find(name);
  if (!cls) {
    const void* keys[] = {kDMPlugInClasses};
    const void* values[] = {className};
    TRVCFOwner<CFDictionaryRef> matching(
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    const bool loaded = ADMPlugInManager::sharedManager()->loadPlugInForClass(kADMXMLParserFactory, matching);
    if (!loaded) {
      if (DMIsLoggingEnabled()) {
        DMFLog(CFSTR("debug"), CFSTR("XMLParser: not found plug-in with '%@' implementation."), className);
      }
      return nullptr;
    }
    cls = objc::objc_getClass(name.c_str());
    if (!cls) return nullptr;
    Found().add(name, cls);
  }
  ObjectOwner<objc::Object> made(objc::class_createInstance(cls));
  auto* parser = dynamic_cast<ADMXMLParser*>(made.get());
  if (parser) made.take();  // the caller's new parser
  return parser;
}

ADMInfo* ADMXMLParserFactory::newInfoFromData(CFDataRef data, CFStringRef* errorDescription) {
  ObjectOwner<ADMXMLParser> parser(newDefaultParser());
  ObjectOwner<ADMXMLElementImp> root(parser && data ? parser->newRootFromData(data, errorDescription) : nullptr);
  return root ? new ADMXMLElementInfo(root) : nullptr;
}

ADMInfo* ADMXMLParserFactory::newInfoFromString(CFStringRef text, CFStringRef* errorDescription) {
  ObjectOwner<ADMXMLParser> parser(newDefaultParser());
  ObjectOwner<ADMXMLElementImp> root(parser && text ? parser->newRootFromString(text, errorDescription) : nullptr);
  return root ? new ADMXMLElementInfo(root) : nullptr;
}
