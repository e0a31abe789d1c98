/*
 * Holds one piece of an XML document as an object: a type code, a string and, for some types, an
 * info structure. CFXMLNodeCreate checks the version and type, then retains what the caller passes
 * in; the node releases it when destroyed. The type code decides which info member is filled, and
 * CFXMLNodeGetInfoPtr uses the same code to pick the member to return. Copying relies on that
 * match, feeding the info pointer of one node back into creation.
 */
#include <CoreFoundation/CFXMLNode.h>

#include "CFRuntime.h"

#include <new>

struct __CFXMLNode : __CFObject {
  __CFXMLNode() : __CFObject(kCFTypeIDXMLNode) {}
  ~__CFXMLNode() override {
    // No look at the type is needed: info members that do not belong to it keep their null
    // references.
    if (string) CFRelease(string);
    if (element.attributes) CFRelease(element.attributes);
    if (element.attributeOrder) CFRelease(element.attributeOrder);
    if (document.sourceURL) CFRelease(document.sourceURL);
  }

  bool Equal(const __CFObject* other) const override {
    auto* o = static_cast<const __CFXMLNode*>(other);
    if (type != o->type || version != o->version) return false;
    // Null matches only null, which also guarantees CFEqual two real strings on the next line.
    if ((string == nullptr) != (o->string == nullptr)) return false;
    if (string && !CFEqual(string, o->string)) return false;
    // Attributes compare as a dictionary; attributeOrder is left out, so elements differing only
    // in that order are equal.
    if (type == kCFXMLNodeTypeElement) {
      if (element.isEmpty != o->element.isEmpty) return false;
      if ((element.attributes == nullptr) != (o->element.attributes == nullptr)) return false;
      if (element.attributes && !CFEqual(element.attributes, o->element.attributes)) return false;
    }
    return true;
  }
  // Built only from fields that Equal compares, so equal nodes hash alike. A null string adds 0:
  // type 3 without a string gives 93.
  CFHashCode Hash() const override { return static_cast<CFHashCode>(type) * 31 + (string ? CFHash(string) : 0); }
  std::string Describe() const override {
    return "<CFXMLNode type " + std::to_string(type) + " \"" + (string ? __CFStringToUTF8(string) : "") + "\">";
  }

  CFXMLNodeTypeCode type = 0;
  CFIndex version = kCFXMLNodeCurrentVersion;
  CFStringRef string = nullptr;
  CFXMLElementInfo element{};
  CFXMLDocumentInfo document{};
  CFXMLEntityReferenceInfo entityReference{};
};

namespace {

template <class T>
T Retained(T ref) {
  if (ref) CFRetain(ref);
  return ref;
}

__CFXMLNode* Node(CFXMLNodeRef node) { return __CFCast<__CFXMLNode>(node, kCFTypeIDXMLNode); }

}  // namespace

extern "C" {

CFTypeID CFXMLNodeGetTypeID(void) { return kCFTypeIDXMLNode; }

CFXMLNodeRef CFXMLNodeCreate(CFAllocatorRef, CFXMLNodeTypeCode xmlType, CFStringRef dataString, const void* infoPtr,
                             CFIndex version) {
  if (version != kCFXMLNodeCurrentVersion) return nullptr;
  if (xmlType < kCFXMLNodeTypeDocument || xmlType > kCFXMLNodeTypeAttributeListDeclaration) return nullptr;
  auto* node = new (std::nothrow) __CFXMLNode;
  if (node == nullptr) return nullptr;
  node->type = xmlType;
  node->version = version;
  // The string is shared, not copied.
  node->string = Retained(dataString);
  // infoPtr has no type of its own, so it must point to the structure that belongs to xmlType.
  // With null, the info members stay zeroed.
  if (infoPtr != nullptr) {
    switch (xmlType) {
      case kCFXMLNodeTypeElement: {
        const auto* info = static_cast<const CFXMLElementInfo*>(infoPtr);
        node->element.attributes = Retained(info->attributes);
        node->element.attributeOrder = Retained(info->attributeOrder);
        node->element.isEmpty = info->isEmpty;
        break;
      }
      case kCFXMLNodeTypeDocument: {
        const auto* info = static_cast<const CFXMLDocumentInfo*>(infoPtr);
        node->document.sourceURL = Retained(info->sourceURL);
        node->document.encoding = info->encoding;
        break;
      }
      case kCFXMLNodeTypeEntityReference:
        // Plain assignment is enough, as this structure holds no references to retain.
        node->entityReference = *static_cast<const CFXMLEntityReferenceInfo*>(infoPtr);
        break;
      // Info given for other types is ignored, and CFXMLNodeGetInfoPtr returns null for them.
      default:
        break;
    }
  }
  return reinterpret_cast<CFXMLNodeRef>(static_cast<__CFObject*>(node));
}

CFXMLNodeRef CFXMLNodeCreateCopy(CFAllocatorRef alloc, CFXMLNodeRef origNode) {
  __CFXMLNode* o = Node(origNode);
  if (o == nullptr) return nullptr;
  // The copy is a new node that shares the string, attributes and URL with the original through
  // its own retains.
  return CFXMLNodeCreate(alloc, o->type, o->string, CFXMLNodeGetInfoPtr(origNode), o->version);
}

CFXMLNodeTypeCode CFXMLNodeGetTypeCode(CFXMLNodeRef node) {
  __CFXMLNode* n = Node(node);
  return n ? n->type : 0;
}

CFStringRef CFXMLNodeGetString(CFXMLNodeRef node) {
  __CFXMLNode* n = Node(node);
  // Returned without a retain: a caller that needs the string beyond the node's life must retain
  // it.
  return n ? n->string : nullptr;
}

// The result points into the node itself, so it is valid only while the node lives and must not be
// freed.
const void* CFXMLNodeGetInfoPtr(CFXMLNodeRef node) {
  __CFXMLNode* n = Node(node);
  if (n == nullptr) return nullptr;
  switch (n->type) {
    case kCFXMLNodeTypeElement:
      return &n->element;
    case kCFXMLNodeTypeDocument:
      return &n->document;
    case kCFXMLNodeTypeEntityReference:
      return &n->entityReference;
    default:
      return nullptr;
  }
}

CFIndex CFXMLNodeGetVersion(CFXMLNodeRef node) {
  __CFXMLNode* n = Node(node);
  return n ? n->version : 0;
}

}  // extern "C"
