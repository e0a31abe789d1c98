#include <CoreFoundation/CFXMLParser.h>
#include <CoreFoundation/TRVCFOwner.h>

#include "CFDataPrivate.h"
#include "CFRuntime.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>

#include <xmlbounds/XMLBounds.h>

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The parser drives libxml2's SAX interface and turns its events into
// CFXMLNode deliveries. The libxml2 context is only alive during
// CFXMLParserParse; ctxt->_private points back to the parser.
struct __CFXMLParser : __CFObject {
  __CFXMLParser() : __CFObject(kCFTypeIDXMLParser) {}
  ~__CFXMLParser() override {
    if (data) CFRelease(data);
    if (source) CFRelease(source);
    if (errorDescription) CFRelease(errorDescription);
    if (context.release && context.info) context.release(context.info);
    ReleaseShared();
  }
  void ReleaseShared() {
    for (auto& entry : shared)
      CFRelease(entry.second);
    shared.clear();
    if (noAttributes) CFRelease(noAttributes);
    if (noAttributeOrder) CFRelease(noAttributeOrder);
    noAttributes = nullptr;
    noAttributeOrder = nullptr;
  }
  std::string Describe() const override { return "<CFXMLParser status " + std::to_string(status) + ">"; }

  CFDataRef data = nullptr;
  CFURLRef source = nullptr;
  CFOptionFlags options = 0;
  CFXMLParserCallBacks callBacks{};
  CFXMLParserContext context{};

  CFXMLParserStatusCode status = kCFXMLStatusParseNotBegun;
  CFStringRef errorDescription = nullptr;
  void* document = nullptr;
  bool aborted = false;

  // During a parse only.
  xmlParserCtxtPtr ctxt = nullptr;
  std::vector<void*> open;       // structures of the document and the open elements
  size_t skipDepth = 0;          // > 0 while inside a node that got no structure
  std::string text;              // characters not yet delivered, UTF-8
  std::string firstError;        // libxml2's first error message
  xmlDocPtr standIns = nullptr;  // entities answered for declared internal ones
  CFXMLParserStatusCode firstErrorCode = kCFXMLErrorMalformedDocument;
  // Short texts already made into strings, by their bytes (one reference each).
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, CFStringRef, TextHash, std::equal_to<>> shared;
  // The attributes of the elements that have none (one reference each).
  CFDictionaryRef noAttributes = nullptr;
  CFArrayRef noAttributeOrder = nullptr;
};

namespace {

// libxml2 keeps every name it reads (elements, attributes, prefixes) in one
// hash table whose number of buckets stops growing at a few thousand: each
// new name costs time in proportion to the names before it. A document of
// more distinct names than any description or property list holds (they
// hold a few hundred) is refused, which keeps reading it linear in its size.
constexpr size_t kMaxDistinctNames = 30000;

// What the readers of descriptions take, checked before libxml2 reads a
// byte: their elements hold a few attributes, their tags under a few
// hundred bytes, their texts under a kilobyte.
constexpr xmlbounds::Bounds kBounds{256, 64 << 10, 1 << 20};

__CFXMLParser* Parser(CFXMLParserRef p) { return __CFCast<__CFXMLParser>(p, kCFTypeIDXMLParser); }

__CFXMLParser* FromContext(void* ctx) {
  return static_cast<__CFXMLParser*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

CFXMLParserRef Ref(__CFXMLParser* p) { return reinterpret_cast<CFXMLParserRef>(static_cast<__CFObject*>(p)); }

using Owned = TRVCFOwner<CFTypeRef>;

CFStringRef MakeString(const char* bytes, size_t length) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes),
                                 static_cast<CFIndex>(length), kCFStringEncodingUTF8, false);
}
// Names, attribute names and values and short texts repeat all through a
// document (a description names "Type" and "STRING" hundreds of times):
// within one parse, each distinct short text becomes one immutable string
// that every node holding it shares, made and stored once. Bounded: texts
// of up to kMaxSharedLength bytes, at most kMaxSharedStrings of them; any
// other text gets a string of its own, as before.
constexpr size_t kMaxSharedLength = 64;
constexpr size_t kMaxSharedStrings = 4096;

CFStringRef MakeShared(__CFXMLParser* p, const char* bytes, size_t length) {
  if (length > kMaxSharedLength) return MakeString(bytes, length);
  const std::string_view text(bytes, length);
  if (auto found = p->shared.find(text); found != p->shared.end())
    return static_cast<CFStringRef>(CFRetain(found->second));
  CFStringRef made = MakeString(bytes, length);
  if (made == nullptr || p->shared.size() >= kMaxSharedStrings) return made;
  try {
    p->shared.emplace(text, made);
  } catch (...) {
    return made;  // not shared: no room to note it
  }
  return static_cast<CFStringRef>(CFRetain(made));
}
CFStringRef MakeShared(__CFXMLParser* p, const xmlChar* s) {
  const char* c = reinterpret_cast<const char*>(s ? s : BAD_CAST "");
  return MakeShared(p, c, std::char_traits<char>::length(c));
}

bool Active(__CFXMLParser* p) { return !p->aborted; }

void* Top(__CFXMLParser* p) { return p->open.empty() ? nullptr : p->open.back(); }

// Creates the structure of a node; a leaf (text, comment...) is added to the
// open element and ended at once.
void DeliverLeaf(__CFXMLParser* p, CFXMLNodeTypeCode type, CFStringRef string, const void* info) {
  if (!Active(p) || p->skipDepth > 0 || p->open.empty()) return;
  Owned node(CFXMLNodeCreate(kCFAllocatorDefault, type, string, info, kCFXMLNodeCurrentVersion));
  if (node.get() == nullptr) return;
  void* child = p->callBacks.createXMLStructure(Ref(p), static_cast<CFXMLNodeRef>(node.get()), p->context.info);
  if (child == nullptr || !Active(p)) return;
  p->callBacks.addChild(Ref(p), Top(p), child, p->context.info);
  if (!Active(p)) return;
  if (p->callBacks.endXMLStructure) p->callBacks.endXMLStructure(Ref(p), child, p->context.info);
}

bool IsWhiteSpaceOnly(const std::string& s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Delivers the characters gathered since the last other event as one text node.
void FlushText(__CFXMLParser* p) {
  if (p->text.empty()) return;
  std::string run;
  run.swap(p->text);
  if ((p->options & kCFXMLParserSkipWhitespace) && IsWhiteSpaceOnly(run)) return;
  Owned s(MakeShared(p, run.data(), run.size()));
  if (s.get() == nullptr) return;
  DeliverLeaf(p, kCFXMLNodeTypeText, static_cast<CFStringRef>(s.get()), nullptr);
}

void OnStartDocument(void* ctx) {
  xmlSAX2StartDocument(ctx);  // keeps the DTD's entity declarations for lookups
  __CFXMLParser* p = FromContext(ctx);
  CFXMLDocumentInfo info{p->source, kCFStringEncodingUTF8};
  Owned empty(MakeString("", 0));
  Owned node(CFXMLNodeCreate(kCFAllocatorDefault, kCFXMLNodeTypeDocument, static_cast<CFStringRef>(empty.get()), &info,
                             kCFXMLNodeCurrentVersion));
  if (node.get() == nullptr) return;
  void* doc = p->callBacks.createXMLStructure(Ref(p), static_cast<CFXMLNodeRef>(node.get()), p->context.info);
  p->document = doc;
  if (doc == nullptr) {
    p->skipDepth = 1;  // nothing of the document is wanted
    return;
  }
  p->open.push_back(doc);
}

void OnEndDocument(void* ctx) {
  xmlSAX2EndDocument(ctx);
  __CFXMLParser* p = FromContext(ctx);
  FlushText(p);
  if (!Active(p) || p->document == nullptr || p->open.size() != 1) return;
  if (p->callBacks.endXMLStructure) p->callBacks.endXMLStructure(Ref(p), p->document, p->context.info);
  p->open.clear();
}

std::string QualifiedName(const xmlChar* prefix, const xmlChar* local) {
  std::string name;
  if (prefix) {
    name = reinterpret_cast<const char*>(prefix);
    name += ':';
  }
  name += reinterpret_cast<const char*>(local);
  return name;
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int nbNamespaces,
                    const xmlChar** namespaces, int nbAttributes, int, const xmlChar** attributes) {
  __CFXMLParser* p = FromContext(ctx);
  FlushText(p);
  if (!Active(p)) return;
  if (p->ctxt->dict != nullptr && static_cast<size_t>(xmlDictSize(p->ctxt->dict)) > kMaxDistinctNames) {
    const std::string message = "XML document with more than " + std::to_string(kMaxDistinctNames) +
                                " distinct names (line " + std::to_string(xmlSAX2GetLineNumber(ctx)) + ")";
    Owned d(MakeString(message.data(), message.size()));
    CFXMLParserAbort(Ref(p), kCFXMLErrorMalformedDocument, static_cast<CFStringRef>(d.get()));
    return;
  }
  if (p->skipDepth > 0) {
    ++p->skipDepth;
    return;
  }
  // libxml2 reports the start before it reads the end of the tag: the
  // cursor stands on "/>" for an empty-element tag.
  xmlParserInputPtr in = p->ctxt->input;
  bool isEmpty = in && in->cur && in->cur + 1 < in->end && in->cur[0] == '/' && in->cur[1] == '>';

  // Elements without attributes share one empty dictionary and order.
  const bool none = nbAttributes == 0 && nbNamespaces == 0;
  if (none && p->noAttributes == nullptr)
    p->noAttributes = CFDictionaryCreate(kCFAllocatorDefault, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                         &kCFTypeDictionaryValueCallBacks);
  if (none && p->noAttributeOrder == nullptr)
    p->noAttributeOrder = CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks);
  Owned attrs(none ? (p->noAttributes ? CFRetain(p->noAttributes) : nullptr)
                   : CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                               &kCFTypeDictionaryValueCallBacks));
  Owned order(none ? (p->noAttributeOrder ? CFRetain(p->noAttributeOrder) : nullptr)
                   : CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
  if (attrs.get() == nullptr || order.get() == nullptr) return;
  auto add = [&](const std::string& key, const char* value, size_t length) {
    Owned k(MakeShared(p, key.data(), key.size()));
    Owned v(MakeShared(p, value, length));
    if (k.get() == nullptr || v.get() == nullptr) return;
    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(attrs.get())), k.get(), v.get());
    CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(order.get())), k.get());
  };
  for (int i = 0; i < nbNamespaces; ++i) {
    const xmlChar* nsPrefix = namespaces[2 * i];
    const char* uri = reinterpret_cast<const char*>(namespaces[2 * i + 1] ? namespaces[2 * i + 1] : BAD_CAST "");
    add(nsPrefix ? "xmlns:" + std::string(reinterpret_cast<const char*>(nsPrefix)) : std::string("xmlns"), uri,
        std::char_traits<char>::length(uri));
  }
  for (int i = 0; i < nbAttributes; ++i) {
    const xmlChar** a = attributes + 5 * i;  // localname, prefix, URI, value, end
    add(QualifiedName(a[1], a[0]), reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
  }

  CFXMLElementInfo info{};
  info.attributes = static_cast<CFDictionaryRef>(attrs.get());
  info.attributeOrder = static_cast<CFArrayRef>(order.get());
  info.isEmpty = isEmpty;
  std::string qname = QualifiedName(prefix, localname);
  Owned name(MakeShared(p, qname.data(), qname.size()));
  Owned node(CFXMLNodeCreate(kCFAllocatorDefault, kCFXMLNodeTypeElement, static_cast<CFStringRef>(name.get()), &info,
                             kCFXMLNodeCurrentVersion));
  if (node.get() == nullptr) return;
  void* child = p->callBacks.createXMLStructure(Ref(p), static_cast<CFXMLNodeRef>(node.get()), p->context.info);
  if (!Active(p)) return;
  if (child == nullptr) {
    p->skipDepth = 1;
    return;
  }
  p->callBacks.addChild(Ref(p), Top(p), child, p->context.info);
  p->open.push_back(child);
}

void OnEndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  __CFXMLParser* p = FromContext(ctx);
  FlushText(p);
  if (!Active(p)) return;
  if (p->skipDepth > 0) {
    --p->skipDepth;
    return;
  }
  if (p->open.size() < 2) return;
  void* done = p->open.back();
  p->open.pop_back();
  if (p->callBacks.endXMLStructure) p->callBacks.endXMLStructure(Ref(p), done, p->context.info);
}

void OnCharacters(void* ctx, const xmlChar* ch, int len) {
  __CFXMLParser* p = FromContext(ctx);
  if (!Active(p) || p->skipDepth > 0 || len <= 0) return;
  p->text.append(reinterpret_cast<const char*>(ch), static_cast<size_t>(len));
}

void OnCData(void* ctx, const xmlChar* value, int len) {
  __CFXMLParser* p = FromContext(ctx);
  FlushText(p);
  Owned s(MakeString(reinterpret_cast<const char*>(value), len > 0 ? static_cast<size_t>(len) : 0));
  if (s.get()) DeliverLeaf(p, kCFXMLNodeTypeCDATASection, static_cast<CFStringRef>(s.get()), nullptr);
}

void OnComment(void* ctx, const xmlChar* value) {
  __CFXMLParser* p = FromContext(ctx);
  FlushText(p);
  Owned s(MakeShared(p, value));
  if (s.get()) DeliverLeaf(p, kCFXMLNodeTypeComment, static_cast<CFStringRef>(s.get()), nullptr);
}

void OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar*) {
  __CFXMLParser* p = FromContext(ctx);
  FlushText(p);
  Owned s(MakeShared(p, target));
  if (s.get()) DeliverLeaf(p, kCFXMLNodeTypeProcessingInstruction, static_cast<CFStringRef>(s.get()), nullptr);
}

void OnReference(void* ctx, const xmlChar* name) {
  __CFXMLParser* p = FromContext(ctx);
  FlushText(p);
  Owned s(MakeShared(p, name));
  CFXMLEntityReferenceInfo info{name && name[0] == '#' ? kCFXMLEntityTypeCharacter : kCFXMLEntityTypeParsedInternal};
  if (s.get()) DeliverLeaf(p, kCFXMLNodeTypeEntityReference, static_cast<CFStringRef>(s.get()), &info);
}

// An empty internal entity of the name, kept in a document of its own: it
// stands in for a declared internal entity, so its replacement text is
// never parsed (libxml2 would parse it again at every reference when the
// callbacks build no tree: a small file could make gigabytes of text).
xmlEntityPtr StandIn(__CFXMLParser* p, const xmlChar* name) {
  if (p->standIns == nullptr) {
    p->standIns = xmlNewDoc(BAD_CAST "1.0");
    if (p->standIns == nullptr || xmlCreateIntSubset(p->standIns, BAD_CAST "entities", nullptr, nullptr) == nullptr)
      return nullptr;
  }
  if (xmlEntityPtr known = xmlGetDocEntity(p->standIns, name)) return known;
  return xmlAddDocEntity(p->standIns, name, XML_INTERNAL_GENERAL_ENTITY, nullptr, nullptr, BAD_CAST "");
}

// Entities the document does not declare are still delivered as references
// (by name) instead of failing the parse: they get an empty declaration in
// the parse's own document, which is never expanded into the text. Declared
// internal entities are delivered the same way, by name, their text unread.
xmlEntityPtr OnGetEntity(void* ctx, const xmlChar* name) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  if (xmlEntityPtr declared = xmlSAX2GetEntity(ctx, name)) {
    if (declared->etype != XML_INTERNAL_GENERAL_ENTITY) return declared;
    return StandIn(FromContext(ctx), name);
  }
  if (ctxt->myDoc == nullptr || ctxt->inSubset != 0) return nullptr;
  if (ctxt->myDoc->intSubset == nullptr &&
      xmlCreateIntSubset(ctxt->myDoc, BAD_CAST "document", nullptr, nullptr) == nullptr)
    return nullptr;
  return xmlAddDocEntity(ctxt->myDoc, name, XML_INTERNAL_GENERAL_ENTITY, nullptr, nullptr, BAD_CAST "");
}

// External subsets and entities are never fetched.
xmlParserInputPtr OnResolveEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }

void OnStructuredError(void* ctx, xmlErrorPtr error) {
  if (ctx == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
  __CFXMLParser* p = FromContext(ctx);
  if (!p->firstError.empty()) return;
  std::string message = error->message ? error->message : "malformed XML";
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
    message.pop_back();
  p->firstError = message + " (line " + std::to_string(error->line) + ")";
  switch (error->code) {
    case XML_ERR_DOCUMENT_EMPTY:
      p->firstErrorCode = kCFXMLErrorNoData;
      break;
    case XML_ERR_DOCUMENT_END:
      p->firstErrorCode = kCFXMLErrorUnexpectedEOF;
      break;
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
      p->firstErrorCode = kCFXMLErrorUnknownEncoding;
      break;
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_ENCODING:
      p->firstErrorCode = kCFXMLErrorEncodingConversionFailure;
      break;
    case XML_ERR_TAG_NAME_MISMATCH:
    case XML_ERR_LTSLASH_REQUIRED:
    case XML_ERR_GT_REQUIRED:
      p->firstErrorCode = kCFXMLErrorMalformedCloseTag;
      break;
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_HEX_CHARREF:
      p->firstErrorCode = kCFXMLErrorMalformedCharacterReference;
      break;
    default:
      p->firstErrorCode = kCFXMLErrorMalformedDocument;
      break;
  }
}

xmlSAXHandler MakeHandler() {
  xmlSAXHandler h;
  xmlSAXVersion(&h, 2);
  h.startDocument = OnStartDocument;
  h.endDocument = OnEndDocument;
  h.startElementNs = OnStartElement;
  h.endElementNs = OnEndElement;
  h.startElement = nullptr;
  h.endElement = nullptr;
  h.characters = OnCharacters;
  h.ignorableWhitespace = OnCharacters;
  h.cdataBlock = OnCData;
  h.comment = OnComment;
  h.processingInstruction = OnProcessingInstruction;
  h.reference = OnReference;
  h.getEntity = OnGetEntity;
  h.resolveEntity = OnResolveEntity;
  h.externalSubset = nullptr;
  h.serror = OnStructuredError;
  h.error = nullptr;
  h.warning = nullptr;
  h.fatalError = nullptr;
  return h;
}

void SetError(__CFXMLParser* p, CFXMLParserStatusCode code, CFStringRef description) {
  p->status = code;
  if (p->errorDescription) CFRelease(p->errorDescription);
  p->errorDescription = description ? CFStringCreateCopy(kCFAllocatorDefault, description) : nullptr;
}

}  // namespace

extern "C" {

CFTypeID CFXMLParserGetTypeID(void) { return kCFTypeIDXMLParser; }

CFXMLParserRef CFXMLParserCreate(CFAllocatorRef, CFDataRef xmlData, CFURLRef dataSource, CFOptionFlags parseOptions,
                                 CFIndex versionOfNodes, CFXMLParserCallBacks* callBacks, CFXMLParserContext* context) {
  if (xmlData == nullptr || callBacks == nullptr || versionOfNodes != kCFXMLNodeCurrentVersion) return nullptr;
  if (callBacks->createXMLStructure == nullptr || callBacks->addChild == nullptr) return nullptr;
  if (CFDataGetLength(xmlData) > INT_MAX) return nullptr;
  auto* p = new (std::nothrow) __CFXMLParser;
  if (p == nullptr) return nullptr;
  p->data = static_cast<CFDataRef>(CFRetain(xmlData));
  p->source = dataSource ? static_cast<CFURLRef>(CFRetain(dataSource)) : nullptr;
  p->options = parseOptions;
  p->callBacks = *callBacks;
  if (context) {
    p->context = *context;
    if (p->context.retain && p->context.info) p->context.info = const_cast<void*>(p->context.retain(p->context.info));
  }
  return Ref(p);
}

CFXMLParserRef CFXMLParserCreateWithDataFromURL(CFAllocatorRef allocator, CFURLRef dataSource,
                                                CFOptionFlags parseOptions, CFIndex versionOfNodes,
                                                CFXMLParserCallBacks* callBacks, CFXMLParserContext* context) {
  if (dataSource == nullptr) return nullptr;
  CFStringRef scheme = CFURLCopyScheme(dataSource);
  Owned schemeOwner(scheme);
  Owned file(MakeString("file", 4));
  if (scheme == nullptr || file.get() == nullptr ||
      CFStringCompare(scheme, static_cast<CFStringRef>(file.get()), kCFCompareCaseInsensitive) != kCFCompareEqualTo)
    return nullptr;
  std::vector<UInt8> path(PATH_MAX + 1);
  if (!CFURLGetFileSystemRepresentation(dataSource, true, path.data(), static_cast<CFIndex>(path.size())))
    return nullptr;
  const char* filePath = reinterpret_cast<const char*>(path.data());
  std::error_code error;
  if (!std::filesystem::is_regular_file(filePath, error)) return nullptr;
  int err = 0;
  Owned data(__CFDataCreateWithFile(filePath, &err));
  if (data.get() == nullptr) return nullptr;
  return CFXMLParserCreate(allocator, static_cast<CFDataRef>(data.get()), dataSource, parseOptions, versionOfNodes,
                           callBacks, context);
}

Boolean CFXMLParserParse(CFXMLParserRef parser) {
  __CFXMLParser* p = Parser(parser);
  if (p == nullptr) return false;
  if (p->status != kCFXMLStatusParseNotBegun) return p->status == kCFXMLStatusParseSuccessful;
  p->status = kCFXMLStatusParseInProgress;

  CFIndex length = CFDataGetLength(p->data);
  if (length == 0) {
    Owned d(MakeString("No data", 7));
    SetError(p, kCFXMLErrorNoData, static_cast<CFStringRef>(d.get()));
    if (p->callBacks.handleError) p->callBacks.handleError(parser, kCFXMLErrorNoData, p->context.info);
    return false;
  }
  const auto* bytes = reinterpret_cast<const char*>(CFDataGetBytePtr(p->data));
  if (auto excess = xmlbounds::CheckBounds(std::string_view(bytes, static_cast<size_t>(length)), kBounds)) {
    Owned d(MakeString(excess->data(), excess->size()));
    SetError(p, kCFXMLErrorMalformedDocument, static_cast<CFStringRef>(d.get()));
    if (p->callBacks.handleError) p->callBacks.handleError(parser, p->status, p->context.info);
    return false;
  }
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes, static_cast<int>(length));
  if (ctxt == nullptr) {
    Owned d(MakeString("Cannot create the XML reader", 28));
    SetError(p, kCFXMLErrorNoData, static_cast<CFStringRef>(d.get()));
    return false;
  }
  // No external DTD or entity is ever loaded and nothing goes to the network;
  // entity references stay references.
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
  ctxt->replaceEntities = 0;
  ctxt->loadsubset = 0;
  ctxt->validate = 0;
  xmlSAXHandler handler = MakeHandler();
  *ctxt->sax = handler;
  ctxt->userData = ctxt;
  ctxt->_private = p;
  p->ctxt = ctxt;

  xmlParseDocument(ctxt);
  bool wellFormed = ctxt->wellFormed != 0;
  if (ctxt->myDoc) {
    xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
  }
  if (p->standIns) {
    xmlFreeDoc(p->standIns);
    p->standIns = nullptr;
  }
  p->ctxt = nullptr;
  xmlFreeParserCtxt(ctxt);
  p->open.clear();
  p->text.clear();
  p->ReleaseShared();

  if (p->aborted) return false;  // status and description set by CFXMLParserAbort
  if (!wellFormed) {
    std::string message = p->firstError.empty() ? "Malformed XML document" : p->firstError;
    Owned d(MakeString(message.data(), message.size()));
    SetError(p, p->firstErrorCode, static_cast<CFStringRef>(d.get()));
    if (p->callBacks.handleError) p->callBacks.handleError(parser, p->status, p->context.info);
    return false;
  }
  p->status = kCFXMLStatusParseSuccessful;
  return true;
}

void CFXMLParserAbort(CFXMLParserRef parser, CFXMLParserStatusCode errorCode, CFStringRef errorDescription) {
  __CFXMLParser* p = Parser(parser);
  if (p == nullptr || p->aborted) return;
  p->aborted = true;
  SetError(p, errorCode, errorDescription);
  if (p->ctxt) xmlStopParser(p->ctxt);
}

CFStringRef CFXMLParserCopyErrorDescription(CFXMLParserRef parser) {
  __CFXMLParser* p = Parser(parser);
  if (p == nullptr || p->errorDescription == nullptr) return nullptr;
  return static_cast<CFStringRef>(CFRetain(p->errorDescription));
}

CFXMLParserStatusCode CFXMLParserGetStatusCode(CFXMLParserRef parser) {
  __CFXMLParser* p = Parser(parser);
  return p ? p->status : CFXMLParserStatusCode{kCFXMLErrorNoData};
}

void* CFXMLParserGetDocument(CFXMLParserRef parser) {
  __CFXMLParser* p = Parser(parser);
  return p ? p->document : nullptr;
}

CFIndex CFXMLParserGetLineNumber(CFXMLParserRef parser) {
  __CFXMLParser* p = Parser(parser);
  if (p == nullptr || p->ctxt == nullptr || p->ctxt->input == nullptr) return 0;
  return p->ctxt->input->line;
}

CFURLRef CFXMLParserGetSourceURL(CFXMLParserRef parser) {
  __CFXMLParser* p = Parser(parser);
  return p ? p->source : nullptr;
}

void CFXMLParserGetContext(CFXMLParserRef parser, CFXMLParserContext* context) {
  __CFXMLParser* p = Parser(parser);
  if (p && context) *context = p->context;
}

void CFXMLParserGetCallBacks(CFXMLParserRef parser, CFXMLParserCallBacks* callBacks) {
  __CFXMLParser* p = Parser(parser);
  if (p && callBacks) *callBacks = p->callBacks;
}

}  // extern "C"
