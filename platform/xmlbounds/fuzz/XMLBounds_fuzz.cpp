// The pass beside libxml2 on the same bytes: whatever the markup around
// them (comments, CDATA, instructions, document types, quotes, encodings),
// a document libxml2 reads as well formed passes the pass's attribute bound
// exactly when no start tag libxml2 reports holds more attributes (unless
// its encoding is one the pass refuses), and no input makes the pass fault
// or read past its end.
#include <xmlbounds/XMLBounds.h>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kAttributes = 3;

struct Count {
  int most = 0;
};

void OnStart(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int namespaces, const xmlChar**, int attributes,
             int defaulted, const xmlChar**) {
  auto* count = static_cast<Count*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
  const int given = namespaces + attributes - defaulted;
  if (given > count->most) count->most = given;
}

void Quiet(void*, xmlErrorPtr) {}
void QuietGeneric(void*, const char*, ...) {}
xmlParserInputPtr NoEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }

// The most attributes of any start tag, or -1 when libxml2 finds the
// document not well formed.
int MostAttributes(std::string_view document) {
  xmlSetGenericErrorFunc(nullptr, QuietGeneric);  // the encoders' messages
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(document.data(), static_cast<int>(document.size()));
  if (ctxt == nullptr) return -1;
  xmlSAXHandler handler{};
  xmlSAXVersion(&handler, 2);
  handler.startElementNs = OnStart;
  handler.resolveEntity = NoEntity;
  handler.externalSubset = nullptr;
  handler.serror = Quiet;
  handler.error = nullptr;
  handler.warning = nullptr;
  handler.fatalError = nullptr;
  *ctxt->sax = handler;
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
  ctxt->replaceEntities = 0;
  ctxt->loadsubset = 0;
  Count count;
  ctxt->_private = &count;
  xmlParseDocument(ctxt);
  const bool wellFormed = ctxt->wellFormed != 0;
  if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
  xmlFreeParserCtxt(ctxt);
  return wellFormed ? count.most : -1;
}

// A zero byte, or in a document that begins with a UTF-16 byte-order mark
// a zero unit.
bool HasZeroUnit(const std::uint8_t* data, std::size_t size) {
  if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
    for (std::size_t k = 2; k + 1 < size; k += 2) {
      if (data[k] == 0 && data[k + 1] == 0) return true;
    }
    return false;
  }
  return std::memchr(data, 0, size) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  // Small byte bounds: every kind of excess is reached.
  (void)xmlbounds::CheckBounds(document, xmlbounds::Bounds{kAttributes, 48, 48});
  const auto excess = xmlbounds::CheckBounds(document, xmlbounds::Bounds{kAttributes, size + 1, size + 1});
  if (size > 1 << 16) return 0;
  const int most = MostAttributes(document);
  if (most < 0) return 0;
  // A document in an encoding whose markup the pass cannot see is refused
  // whatever it holds (libxml2 reads UTF-7, for one).
  if (excess && excess->find("which is not read") != std::string::npos) return 0;
  const bool refusedForAttributes = excess && excess->find("attributes") != std::string::npos;
  // Never passed with more attributes than the bound.
  if (!excess && most > static_cast<int>(kAttributes)) std::abort();
  // libxml2 ends a document at a zero character and ignores what follows
  // it; the pass reads on. Without one, a well-formed document refused for
  // anything else would be refused wrongly (the byte bounds are larger than
  // the document), and for its attributes only with more than the bound.
  if (HasZeroUnit(data, size)) return 0;
  if ((excess && !refusedForAttributes) || (refusedForAttributes && most <= static_cast<int>(kAttributes)))
    std::abort();
  return 0;
}
