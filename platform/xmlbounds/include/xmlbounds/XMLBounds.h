// Bounds of an XML document from outside, checked before a parser spends
// on it. libxml2 reads a whole start tag before it reports it, and checks
// each attribute against the tag's others (quadratic: 200,000 attributes
// take a minute), and hands on a text of any size: a reader whose own
// bounds see only what libxml2 reports sees both too late. One linear pass
// over the bytes, no allocation, finds the first of:
//   - a start tag with more attributes than the reader takes;
//   - a tag (start or end) longer than it takes;
//   - a text (the characters between two pieces of markup), CDATA section,
//     comment, processing instruction or document type declaration longer
//     than it takes.
// The pass reads the encodings libxml2 tells apart by the first bytes:
// bytes (UTF-8 and the encodings that keep ASCII's bytes for markup),
// UTF-16 and UCS-4 in either byte order. A document whose XML declaration
// names an encoding in which markup is not those bytes or units (EBCDIC,
// UTF-7, ISO-2022, or a width other than the document's), or that begins
// as EBCDIC or UCS-4 of a mixed byte order, is refused: libxml2 would
// decode it into markup the pass never saw. The pass checks only bounds:
// whether the document is well formed is the parser's to say.
#ifndef TRV_XMLBOUNDS_XMLBOUNDS_H
#define TRV_XMLBOUNDS_XMLBOUNDS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace xmlbounds {

struct Bounds {
  std::size_t attributesPerElement;  // attributes and namespace declarations of one start tag
  std::size_t bytesPerTag;           // from "<" to ">"
  std::size_t bytesPerText;          // one text, CDATA section, comment, instruction or declaration
  // Whether the parser decodes the document by the encoding its XML
  // declaration names (libxml2 does; a reader of bytes as UTF-8 does not,
  // and for it the declaration is refused for nothing).
  bool decodesDeclaredEncoding = true;
};

// Nothing when the document keeps within the bounds; else what it exceeds
// first and on which line, e.g. "XML element with more than 256 attributes
// (line 3)".
std::optional<std::string> CheckBounds(std::string_view document, const Bounds& bounds);

}  // namespace xmlbounds

#endif
