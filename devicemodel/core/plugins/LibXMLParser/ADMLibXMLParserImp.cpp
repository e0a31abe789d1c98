// The default XML parser: builds element trees over the Core Foundation
// layer's reader, which never loads external entities or DTDs, never
// touches the network, leaves declared entities unexpanded and bounds the
// nesting. Text that is only white space is dropped, so the blanks between
// elements do not turn lists and maps into mixed content; entity
// references, comments and processing instructions are left out.
#include <Core/DMXML.h>

#include "xml/ADMXMLNodeImp.h"

#include <CoreFoundation/CFXMLParser.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CFStringText.h>
#include <ObjectOwner.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Turns XML bytes into a tree of framework nodes by giving the Core Foundation reader callbacks
// that create a node for each structure and hang it on its parent. Both parser entry points end in
// newRootFromData; the string one first makes UTF-8 bytes of its text. A Build record, passed to
// the callbacks as their context, holds a reference to each node during the parse, so the root
// must be retained before that record is cleared. The finished elements also answer
// slash-separated paths and list the namespaces declared on them.
CFStringRef Text(CFStringRef constant) { return static_cast<CFStringRef>(CFRetain(constant)); }

// Elements of this parser answer paths of child names separated by "/"
// and the namespaces the element declares.
class ADMLibXMLElementImp : public ADMXMLElementImp {
 public:
  using ADMXMLElementImp::ADMXMLElementImp;

  // Walks the path one level at a time: `current` holds the matches so far and is replaced by
  // their children with the next name. For "a/b" the first pass gathers the "a" children of this
  // element and the second the "b" children of all of those. This element's own name is not part
  // of the path, and the pointers returned are not retained for the caller.
  std::vector<ADMXMLElementImp*> elementsForXPath(CFStringRef path) override {
    std::vector<ADMXMLElementImp*> current{this};
    const std::string text = cftext::CString(path);
    if (text.empty()) return {};
    std::size_t start = 0;
    for (;;) {
      const std::size_t slash = text.find('/', start);
      const std::string component = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      // A leading, trailing or doubled slash gives an empty component, so "/a", "a/" and "a//b"
      // match nothing.
      if (component.empty()) return {};
      TRVCFOwner<CFStringRef> name(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(component.data()),
                                                           static_cast<CFIndex>(component.size()),
                                                           kCFStringEncodingUTF8, false));
      if (!name) return {};
      std::vector<ADMXMLElementImp*> next;
      for (ADMXMLElementImp* element : current) {
        for (ADMXMLNodeImp* child : element->elementsNamed(name)) {
          if (child->kind() != kElement) continue;
          if (auto* found = dynamic_cast<ADMXMLElementImp*>(child)) next.push_back(found);
        }
      }
      if (next.empty()) return {};
      current.swap(next);
      if (slash == std::string::npos) return current;
      start = slash + 1;
    }
  }

  // Answers the values of the "xmlns" and "xmlns:..." attributes, ordered by attribute name
  // because a dictionary lists its keys in no fixed order. The strings are borrowed from the
  // attribute map and not retained for the caller.
  std::vector<CFStringRef> namespaces() const override {
    std::vector<CFStringRef> found;
    CFDictionaryRef attributes = this->attributes();
    if (!attributes) return found;
    const CFIndex n = CFDictionaryGetCount(attributes);
    std::vector<const void*> keys(static_cast<std::size_t>(n)), values(static_cast<std::size_t>(n));
    CFDictionaryGetKeysAndValues(attributes, keys.data(), values.data());
    std::vector<std::pair<std::string, CFStringRef>> sorted;
    for (CFIndex i = 0; i < n; ++i) {
      const std::string key = cftext::CString(static_cast<CFStringRef>(keys[static_cast<std::size_t>(i)]));
      // The rfind from position 0 is a prefix test; with the colon in it, a name such as
      // "xmlnsfoo" is not taken for a declaration.
      if (key == "xmlns" || key.rfind("xmlns:", 0) == 0) {
        sorted.emplace_back(key, static_cast<CFStringRef>(values[static_cast<std::size_t>(i)]));
      }
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : sorted)
      found.push_back(entry.second);
    return found;
  }

 protected:
  ADMXMLNodeImp* newEmpty(CFStringRef name) const override { return new ADMLibXMLElementImp(name); }
};

// The reader keeps an ampersand of an attribute value escaped, as "&#38;"
// (a literal "&#38;" would itself have come escaped): the value's text
// has "&" there. Answers a new map, or NULL when no value needed it.
CFDictionaryRef NewUnescapedAttributes(CFDictionaryRef attributes) {
  const CFIndex n = CFDictionaryGetCount(attributes);
  std::vector<const void*> keys(static_cast<std::size_t>(n)), values(static_cast<std::size_t>(n));
  CFDictionaryGetKeysAndValues(attributes, keys.data(), values.data());
  // Stays null until a value needs a change, so the usual element copies nothing and the caller
  // goes on with the reader's own map.
  CFMutableDictionaryRef made = nullptr;
  for (CFIndex i = 0; i < n; ++i) {
    CFStringRef value = static_cast<CFStringRef>(values[static_cast<std::size_t>(i)]);
    if (CFGetTypeID(value) != CFStringGetTypeID()) continue;
    std::string text = cftext::CString(value);
    if (text.find("&#38;") == std::string::npos) continue;
    std::string plain;
    // One pass over the original text, never over the output, so each ampersand is undone exactly
    // once: "&#38;lt;" becomes "&lt;" and "&#38;#38;" becomes "&#38;".
    for (std::size_t at = 0; at < text.size();) {
      if (text.compare(at, 5, "&#38;") == 0) {
        plain += '&';
        at += 5;
      } else {
        plain += text[at++];
      }
    }
    if (!made) made = CFDictionaryCreateMutableCopy(nullptr, 0, attributes);
    TRVCFOwner<CFStringRef> unescaped(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(plain.data()),
                                                              static_cast<CFIndex>(plain.size()), kCFStringEncodingUTF8,
                                                              false));
    if (unescaped) CFDictionarySetValue(made, keys[static_cast<std::size_t>(i)], unescaped);
  }
  return made;
}

// The state of one parse, reached by the callbacks through `info`. `document` is only borrowed
// from `made`, so it must not be used once `made` is cleared.
struct Build {
  std::vector<ObjectOwner<ADMXMLNodeImp>> made;  // every node made, released after the parse
  ADMXMLElementImp* document = nullptr;
};

// Makes the node for one structure of the document and records it in `made` before the reader sees
// it, so a parse that breaks off halfway still has its nodes released.
void* CreateStructure(CFXMLParserRef, CFXMLNodeRef node, void* info) {
  auto* build = static_cast<Build*>(info);
  ADMXMLNodeImp* made = nullptr;
  switch (CFXMLNodeGetTypeCode(node)) {
    case kCFXMLNodeTypeDocument:
      // The document is an element without a name that gathers the top-level nodes;
      // newRootFromData looks for the root among its children.
      made = build->document = new ADMLibXMLElementImp(nullptr);
      break;
    case kCFXMLNodeTypeElement: {
      auto* element = new ADMLibXMLElementImp(CFXMLNodeGetString(node));
      const auto* elementInfo = static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(node));
      if (elementInfo && elementInfo->attributes && CFDictionaryGetCount(elementInfo->attributes) > 0) {
        TRVCFOwner<CFDictionaryRef> unescaped(NewUnescapedAttributes(elementInfo->attributes));
        element->setAttributes(unescaped ? unescaped.get() : elementInfo->attributes);
      }
      made = element;
      break;
    }
    case kCFXMLNodeTypeText:
    case kCFXMLNodeTypeCDATASection:
      made = new ADMXMLNodeImp(nullptr);
      made->setKind(CFXMLNodeGetTypeCode(node) == kCFXMLNodeTypeText ? ADMXMLNodeImp::kText
                                                                     : ADMXMLNodeImp::kCharacterData);
      made->setContent(CFXMLNodeGetString(node));
      break;
    default:
      return nullptr;  // comments, processing instructions, entity references
  }
  build->made.emplace_back(made);
  // Leaves as an ADMXMLNodeImp pointer, the very type AddChild casts the void pointer back to;
  // passing a derived pointer here and casting to the base there would not be valid in general.
  return made;
}

void AddChild(CFXMLParserRef, void* parent, void* child, void*) {
  auto* element = dynamic_cast<ADMXMLElementImp*>(static_cast<ADMXMLNodeImp*>(parent));
  if (element) element->addElement(static_cast<ADMXMLNodeImp*>(child));
}

// Nothing is left to do at an end tag: attributes are set when the element is made, and children
// are added as they come.
void EndStructure(CFXMLParserRef, void*, void*) {}

class ADMLibXMLParserImp : public ADMXMLParser {
 public:
  ADMXMLElementImp* newRootFromData(CFDataRef data, CFStringRef* errorDescription) override {
    // Cleared first, so after a success the caller finds NULL here and not a leftover value.
    if (errorDescription) *errorDescription = nullptr;
    if (!data) {
      if (errorDescription) *errorDescription = Text(CFSTR("No data"));
      return nullptr;
    }
    Build build;
    CFXMLParserCallBacks callBacks{0, CreateStructure, AddChild, EndStructure, nullptr, nullptr};
    CFXMLParserContext context{0, &build, nullptr, nullptr, nullptr};
    TRVCFOwner<CFXMLParserRef> parser(CFXMLParserCreate(nullptr, data, nullptr, kCFXMLParserSkipWhitespace,
                                                        kCFXMLNodeCurrentVersion, &callBacks, &context));
    ADMXMLElementImp* root = nullptr;
    if (!parser) {
      if (errorDescription) *errorDescription = Text(CFSTR("Cannot read the XML document"));
    } else if (!CFXMLParserParse(parser)) {
      if (errorDescription) {
        *errorDescription = CFXMLParserCopyErrorDescription(parser);
        // The reader may have no text of its own; a failed parse still gets a description.
        if (!*errorDescription) *errorDescription = Text(CFSTR("Malformed XML document"));
      }
    } else if (build.document) {
      for (ADMXMLNodeImp* child : build.document->children()) {
        if (child->kind() == ADMXMLNodeImp::kElement) {
          // This reference is the one the caller releases. It is taken before `build.made` is
          // cleared, which drops the reference held for the parse.
          root = static_cast<ADMXMLElementImp*>(child->retain());
          break;
        }
      }
      if (!root && errorDescription) *errorDescription = Text(CFSTR("XML document without an element"));
    }
    // The parser goes before the nodes, as its context points to `build` and it was handed the
    // node pointers.
    parser = TRVCFOwner<CFXMLParserRef>();
    build.made.clear();
    return root;
  }

  ADMXMLElementImp* newRootFromString(CFStringRef text, CFStringRef* errorDescription) override {
    if (errorDescription) *errorDescription = nullptr;
    const std::string bytes = cftext::CString(text);
    // Empty text is reported just like missing data, without starting the reader.
    if (bytes.empty()) {
      if (errorDescription) *errorDescription = Text(CFSTR("No data"));
      return nullptr;
    }
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    return newRootFromData(data, errorDescription);
  }
};

// The name must stay equal to the one newLibXMLParser asks the factory for, or the default parser
// is not found.
OBJC_REGISTER_CLASS(
    kADMLibXMLParserImp,
    {"ADMLibXMLParserImp", nullptr, []() -> objc::Object* { return new ADMLibXMLParserImp(); }, {}, {}});

}  // namespace
