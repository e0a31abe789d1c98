// The XML coder: writing objects as XML text, restoring registered roots.
#include <Core/DMXMLCoder.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <objcruntime/ClassCache.h>

#include "support/DMText.h"
#include "xml/ADMXMLNodeImp.h"

#include <algorithm>
#include <map>
#include <mutex>

extern "C" {
const CFStringRef kDMXmlCoderRootObjectNameKey = CFSTR("name");
const CFStringRef kDMXmlCoderRootObjectNameSpaceKey = CFSTR("nameSpace");
}

namespace {

OBJC_REGISTER_CLASS(kADMXMLCoder,
                    {"ADMXMLCoder", nullptr, []() -> objc::Object* { return new ADMXMLCoder(); }, {}, {}});

// Created on first use and deliberately not destroyed, so lookups still work while other static
// objects are being torn down. Keys are a root's name, or its name, a space and its namespace.
objc::ClassCache& Registry() {
  static auto* registry = new objc::ClassCache();
  return *registry;
}

objc::Class Registered(const std::string& key) { return Registry().find(key); }

// A value's text: a string itself, a number or boolean as its text.
bool TextOf(CFTypeRef value, std::string& text) {
  // Values that are null or of a type not handled below give false, and the callers then write
  // nothing for them.
  if (!value) return false;
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) return dmcore::UTF8(static_cast<CFStringRef>(value), text);
  if (type == CFBooleanGetTypeID()) {
    text = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "1" : "0";
    return true;
  }
  if (type == CFNumberGetTypeID()) {
    // The temporary owner lives until the end of the full expression, so the formatted string is
    // still valid while it is converted.
    return dmcore::UTF8(TRVCFOwner<CFStringRef>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@"), value)), text);
  }
  return false;
}

}  // namespace

ADMXMLCoding::~ADMXMLCoding() = default;

std::string ADMXMLCoder::escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input means that an inserted ampersand is not escaped again: a<b&c becomes
  // a&lt;b&amp;c. Bytes of multi-byte UTF-8 characters pass unchanged, as none of them equals one
  // of these five ASCII characters.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

CFStringRef ADMXMLCoder::copyArchivedXMLStringWithRootObject(ADMXMLCoding* root) {
  // The buffer belongs to the coder, and the root and its nested objects all append to it through
  // the encode methods. Calling this method again on the same coder during encoding would wipe the
  // text collected so far. A null root gives an empty string.
  _xmlString.clear();
  _xmlString.reserve(10);
  if (root) root->encodeWithXMLCoder(this);
  return dmcore::NewString(_xmlString);
}

void ADMXMLCoder::encodeElement(CFStringRef name, CFDictionaryRef attributes) { encodeElement(name, {}, attributes); }

void ADMXMLCoder::encodeElement(CFStringRef name, const std::vector<ADMXMLCoderValue>& values,
                                CFDictionaryRef attributes) {
  std::string tag;
  // Without a usable name the whole element is left out, its values and nested objects included.
  if (!dmcore::UTF8(name, tag) || tag.empty()) return;
  tag = escaped(tag);
  _xmlString += "<" + tag;
  appendXMLAttributes(attributes);
  _xmlString += ">";
  // Nested objects write their own elements into the same buffer here, between the start and end
  // tags, and this order is what makes the nesting. With no values the result is an empty pair
  // such as <a></a>.
  appendXMLValues(values);
  _xmlString += "</" + tag + ">";
}

void ADMXMLCoder::appendXMLAttributes(CFDictionaryRef attributes) {
  if (!attributes) return;
  const CFIndex n = CFDictionaryGetCount(attributes);
  std::vector<const void*> keys(static_cast<std::size_t>(n)), values(static_cast<std::size_t>(n));
  CFDictionaryGetKeysAndValues(attributes, keys.data(), values.data());
  // A dictionary gives its entries in no fixed order; sorting by the UTF-8 bytes of the keys makes
  // equal attributes give equal text. Keys that are not strings are skipped. The index leads back
  // to the original key and value.
  std::vector<std::pair<std::string, CFIndex>> order;
  for (CFIndex i = 0; i < n; ++i) {
    std::string key;
    CFTypeRef k = keys[static_cast<std::size_t>(i)];
    if (CFGetTypeID(k) == CFStringGetTypeID() && dmcore::UTF8(static_cast<CFStringRef>(k), key))
      order.emplace_back(key, i);
  }
  std::sort(order.begin(), order.end());
  for (const auto& [key, index] : order) {
    appendXMLAttribute(static_cast<CFStringRef>(keys[static_cast<std::size_t>(index)]),
                       values[static_cast<std::size_t>(index)]);
  }
}

void ADMXMLCoder::appendXMLAttribute(CFStringRef name, CFTypeRef value) {
  std::string key, text;
  // An attribute without a name or a textual value is dropped, but an empty string is a value and
  // is written as name="".
  if (!dmcore::UTF8(name, key) || key.empty() || !TextOf(value, text)) return;
  _xmlString += " " + escaped(key) + "=\"" + escaped(text) + "\"";
}

void ADMXMLCoder::appendXMLValues(const std::vector<ADMXMLCoderValue>& values) {
  for (const ADMXMLCoderValue& entry : values) {
    std::string text;
    // An object takes precedence: when an entry has one, its `value` is ignored. The object's
    // markup goes in as it is, whereas plain text is escaped.
    if (entry.object) {
      entry.object->encodeWithXMLCoder(this);
    } else if (TextOf(entry.value, text)) {
      _xmlString += escaped(text);
    }
  }
}

void ADMXMLCoder::registerXMLRootObjectClass(objc::Class cls, CFDictionaryRef properties) {
  CFTypeRef name = properties ? CFDictionaryGetValue(properties, kDMXmlCoderRootObjectNameKey) : nullptr;
  CFTypeRef space = properties ? CFDictionaryGetValue(properties, kDMXmlCoderRootObjectNameSpaceKey) : nullptr;
  std::string key, suffix;
  // A class without a name that is a string is silently not registered.
  if (!cls || !name || CFGetTypeID(name) != CFStringGetTypeID() || !dmcore::UTF8(static_cast<CFStringRef>(name), key)) {
    return;
  }
  if (space && CFGetTypeID(space) == CFStringGetTypeID() && dmcore::UTF8(static_cast<CFStringRef>(space), suffix)) {
    // An XML name cannot contain a space, so the joined key cannot be mistaken for a plain name:
    // "device" in "urn:a" is stored as "device urn:a".
    key += " " + suffix;
  }
  Registry().set(key, cls);
}

objc::Object* ADMXMLCoder::newDecodedObject(CFStringRef text) {
  if (!text) return nullptr;
  ObjectOwner<ADMXMLElementImp> root;
  {
    // The parser is released at the end of this block; the root outlives it through its own owner.
    ObjectOwner<ADMXMLParser> parser(ADMXMLParserFactory::defaultFactory()->newDefaultParser());
    if (!parser) return nullptr;
    root.reset(parser->newRootFromString(text, nullptr));
  }
  if (!root) return nullptr;
  const std::string name = dmcore::UTF8(root->name());
  objc::Class cls = nullptr;
  // The namespaces are tried in the order the element lists them, and the first registered match
  // wins. A class registered under the bare name serves only when none matches.
  for (CFStringRef space : root->namespaces()) {
    std::string uri;
    if (dmcore::UTF8(space, uri) && !uri.empty() && (cls = Registered(name + " " + uri))) break;
  }
  if (!cls) cls = Registered(name);
  ObjectOwner<objc::Object> made(cls ? objc::class_createInstance(cls) : nullptr);
  // Registration does not check that a class can decode, so it is checked here. An object of
  // another kind, or one whose initialisation fails, is released and the caller gets null.
  auto* coding = dynamic_cast<ADMXMLCoding*>(made.get());
  if (made && (!coding || !coding->initWithXMLElement(root))) made.reset();
  // Released only now because initWithXMLElement reads from the element.
  root.reset();
  return made.take();  // the caller's new object
}
