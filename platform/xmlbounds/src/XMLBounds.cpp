/*
 * Chooses a unit width and byte order from the document's first bytes, refuses declared encodings
 * whose markup it could not see, then walks the units once to find the first excess. CheckBounds
 * picks the Run template, which wraps the bytes in Units, asks DeclaredEncoding for the name and
 * hands the units to a Scan. Scan::Run moves from one piece of markup to the next. Its helpers
 * return the position after their piece and leave a message in excess_, which Run must look at
 * after each of them. They share line_, so whichever method steps over a newline has to count it.
 */
#include <xmlbounds/XMLBounds.h>

#include <algorithm>
#include <initializer_list>

namespace xmlbounds {
namespace {

// The document's code units: bytes, or UTF-16 or UCS-4 units of one byte
// order. Markup characters are ASCII in each.
template <unsigned Width, bool BigEndian>
struct Units {
  // Points into the caller's document, which must outlive the Units and the Scan holding them.
  const unsigned char* bytes;
  std::size_t size;  // in units

  // Nothing checks i here, so callers keep it below size. In little-endian UTF-16 the bytes 3C 00
  // are taken from the last to the first: 0x00, then 0x00 << 8 | 0x3C, which gives '<'.
  char32_t operator[](std::size_t i) const {
    const unsigned char* p = bytes + i * Width;
    if constexpr (Width == 1) {
      return p[0];
    } else {
      char32_t code = 0;
      for (unsigned k = 0; k < Width; ++k)
        code = code << 8 | p[BigEndian ? k : Width - 1 - k];
      return code;
    }
  }
};

std::string Excess(const char* what, std::size_t bytes, std::size_t line) {
  return std::string("XML ") + what + " of more than " + std::to_string(bytes) + " bytes (line " +
         std::to_string(line) + ")";
}

template <class U>
class Scan {
 public:
  // Dividing once here lets the loops compare positions in units: 64 bytes are 32 units of UTF-16
  // or 16 of UCS-4. The division rounds down. Messages still quote the bound in bytes, from
  // bounds_.
  Scan(U units, const Bounds& bounds, unsigned width)
      : u_(units), bounds_(bounds), tagUnits_(bounds.bytesPerTag / width), textUnits_(bounds.bytesPerText / width) {}

  std::optional<std::string> Run(std::size_t at) {
    std::size_t textStart = at;
    while (at < u_.size) {
      const char32_t c = u_[at];
      if (c != '<') {
        // Counted before the length check, so a newline that itself exceeds the bound is reported
        // on the line after it.
        if (c == '\n') ++line_;
        ++at;
        if (at - textStart > textUnits_) return Excess("text", bounds_.bytesPerText, line_);
        continue;
      }
      // "<!" is a prefix of both "<!--" and "<![CDATA[", so the longer openers have to be tried
      // first; otherwise a comment would be read as a declaration, and an apostrophe in it would
      // open a literal.
      if (StartsWith(at, "<!--")) {
        // The search starts behind the opener, so in "<!-->" the opener's own dashes cannot serve
        // as the end.
        at = Through(at, at + 4, "-->", "comment");
      } else if (StartsWith(at, "<![CDATA[")) {
        at = Through(at, at + 9, "]]>", "CDATA section");
      } else if (StartsWith(at, "<?")) {
        at = Through(at, at + 2, "?>", "processing instruction");
      } else if (StartsWith(at, "<!")) {
        at = Declaration(at);
      } else {
        at = Tag(at);
      }
      // On an excess the helpers return u_.size, which also ends the loop; without this check the
      // document would pass.
      if (excess_) return excess_;
      textStart = at;
    }
    return std::nullopt;
  }

 private:
  bool StartsWith(std::size_t at, std::string_view text) const {
    // Callers pass a position inside the document, so the subtraction cannot wrap, and a match
    // proves that all the units of text exist.
    if (u_.size - at < text.size()) return false;
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (u_[at + k] != static_cast<char32_t>(text[k])) return false;
    }
    return true;
  }

  // Past the end text, searched from `from`, of the markup that began at
  // `start` (or the document's end); bounded as a text.
  std::size_t Through(std::size_t start, std::size_t from, std::string_view end, const char* what) {
    for (std::size_t at = from; at < u_.size; ++at) {
      const bool ends = StartsWith(at, end);
      // The length includes opener and end text: "<!--", 58 characters and "-->" make 65, one over
      // a bound of 64. Checking at every unit stops an endless comment at the bound instead of at
      // the document's end. The line reported is the one reached, not the one where the markup
      // began.
      if ((ends ? at + end.size() : at + 1) - start > textUnits_) {
        excess_ = Excess(what, bounds_.bytesPerText, line_);
        return u_.size;
      }
      if (ends) return at + end.size();
      if (u_[at] == '\n') ++line_;
    }
    return u_.size;
  }

  // A declaration ("<!DOCTYPE"): quoted literals, its internal subset in
  // brackets (with comments and instructions of its own), up to the ">"
  // outside both.
  std::size_t Declaration(std::size_t start) {
    // Only a ">" at depth 0 and outside quotes ends the declaration, so those that close an
    // <!ENTITY ...> in the subset are passed over.
    std::size_t depth = 0;
    char32_t quote = 0;
    for (std::size_t at = start + 2; at < u_.size; ++at) {
      if (at + 1 - start > textUnits_) {
        excess_ = Excess("declaration", bounds_.bytesPerText, line_);
        return u_.size;
      }
      const char32_t c = u_[at];
      if (c == '\n') ++line_;
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (depth > 0 && (StartsWith(at, "<!--") || StartsWith(at, "<?"))) {
        // Comments and instructions are skipped whole because a quote or bracket in them means
        // nothing: the apostrophe of "don't" would otherwise hide the closing "]>". Passing start
        // rather than at makes their length count towards the whole declaration.
        const bool comment = u_[at + 1] == '!';
        const std::size_t after = Through(start, at + (comment ? 4 : 2), comment ? "-->" : "?>", "declaration");
        if (excess_) return u_.size;
        // One back, since the loop's ++at then lands on the first unit after the comment or
        // instruction.
        at = after - 1;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        // An unmatched "]" leaves depth at 0; decrementing would wrap the unsigned count and no
        // ">" would end the declaration.
        if (depth > 0) --depth;
      } else if (c == '>' && depth == 0) {
        return at + 1;
      }
    }
    return u_.size;
  }

  // A start or end tag: attributes are the "=" outside quoted values.
  std::size_t Tag(std::size_t start) {
    // Kept from the start because line_ moves on inside a tag of several lines, while the message
    // names the line of its "<".
    const std::size_t line = line_;
    std::size_t attributes = 0;
    char32_t quote = 0;
    for (std::size_t at = start + 1; at < u_.size; ++at) {
      if (at + 1 - start > tagUnits_) {
        excess_ = Excess("tag", bounds_.bytesPerTag, line);
        return u_.size;
      }
      const char32_t c = u_[at];
      if (c == '\n') ++line_;
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '=' && ++attributes > bounds_.attributesPerElement) {
        // The condition above counts as it tests: with a bound of 4 the first four "=" only raise
        // attributes, and the fifth arrives here.
        excess_ = "XML element with more than " + std::to_string(bounds_.attributesPerElement) + " attributes (line " +
                  std::to_string(line) + ")";
        return u_.size;
      } else if (c == '>') {
        return at + 1;
      }
    }
    return u_.size;
  }

  U u_;
  const Bounds& bounds_;
  const std::size_t tagUnits_;  // the bounds in units
  const std::size_t textUnits_;
  // Counts from 1 and is not reset between pieces of markup, so a Scan serves a single Run.
  std::size_t line_ = 1;
  std::optional<std::string> excess_;
};

// Works on ASCII letters alone, whatever the locale. DeclaredEncoding calls it for units below
// 0x80, so the cast to char loses nothing.
char Upper(char32_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

bool Space(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding the XML declaration at the start names, in capitals: empty
// without a declaration or an encoding in it. libxml2 decodes the rest of
// the document with it.
template <class U>
std::string DeclaredEncoding(const U& u) {
  const std::string_view start = "<?xml";
  // The size check comes first and covers the reads here and in the loop below. Requiring white
  // space after "<?xml" keeps out instructions such as "<?xml-stylesheet".
  if (u.size < start.size() + 1 || !Space(u[start.size()])) return std::string();
  for (std::size_t k = 0; k < start.size(); ++k) {
    if (u[k] != static_cast<char32_t>(start[k])) return std::string();
  }
  // The declaration's own few pseudo-attributes: "encoding" in its first bytes.
  const std::size_t end = std::min<std::size_t>(u.size, 256);
  const std::string_view key = "encoding";
  // Stopping key.size() short of end keeps u[at + k] and u[at + 1] within the document.
  for (std::size_t at = start.size(); at + key.size() < end; ++at) {
    if (u[at] == '?' && u[at + 1] == '>') return std::string();
    std::size_t k = 0;
    while (k < key.size() && u[at + k] == static_cast<char32_t>(key[k]))
      ++k;
    if (k < key.size()) continue;
    std::size_t value = at + key.size();
    while (value < end && Space(u[value]))
      ++value;
    if (value >= end || u[value] != '=') return std::string();
    ++value;
    while (value < end && Space(u[value]))
      ++value;
    if (value >= end || (u[value] != '"' && u[value] != '\'')) return std::string();
    const char32_t quote = u[value];
    std::string name;
    // Upper makes "Shift_JIS" into "SHIFT_JIS", the form the lists below hold. The cap of 64
    // characters limits what is copied into the message as well.
    for (++value; value < end && u[value] != quote && name.size() < 64; ++value)
      name += u[value] < 0x80 ? Upper(u[value]) : '?';
    return name;
  }
  return std::string();
}

bool StartsWithName(const std::string& name, std::string_view prefix) { return name.rfind(prefix, 0) == 0; }

// Encodings whose bytes below 0x80 are ASCII's, and whose multi-byte
// characters never use the bytes of markup: the pass reads their bytes as
// libxml2 reads their characters.
bool KeepsASCIIMarkup(const std::string& name) {
  // Compared with a name already in capitals, so an entry with a small letter would not match.
  static const char* const kNames[] = {
      "UTF-8", "UTF8",        "US-ASCII",   "ASCII",  "LATIN1",    "ISO-LATIN-1", "SHIFT_JIS", "SHIFT-JIS", "SJIS",
      "CP932", "WINDOWS-31J", "EUC-JP",     "EUC-KR", "EUC-CN",    "EUC-TW",      "GB2312",    "GBK",       "GB18030",
      "CP936", "BIG5",        "BIG5-HKSCS", "CP950",  "MACINTOSH", "MACROMAN",    "TIS-620",
  };
  for (const char* known : kNames) {
    if (name == known) return true;
  }
  return StartsWithName(name, "ISO-8859-") || StartsWithName(name, "ISO8859-") || StartsWithName(name, "ISO_8859-") ||
         StartsWithName(name, "WINDOWS-125") || StartsWithName(name, "CP125") || StartsWithName(name, "KOI8-");
}

// Declared encodings of wide documents that keep their units' width.
bool KeepsWidth(const std::string& name, unsigned width) {
  static const char* const kTwo[] = {"UTF-16", "UTF16", "UTF-16LE", "UTF-16BE", "UCS-2", "UCS2", "ISO-10646-UCS-2"};
  static const char* const kFour[] = {"UCS-4", "UCS4", "UTF-32", "UTF32", "UTF-32LE", "UTF-32BE", "ISO-10646-UCS-4"};
  // Both arrays must keep the same number of entries: the conditional then yields an array the
  // loop can range over, whereas different lengths would leave only pointers.
  for (const char* known : width == 2 ? kTwo : kFour) {
    if (name == known) return true;
  }
  return false;
}

template <unsigned Width, bool BigEndian>
std::optional<std::string> Run(std::string_view document, std::size_t skip, const Bounds& bounds) {
  // skip leaves out a byte-order mark, which would otherwise stand before "<?xml" and hide the
  // declaration from DeclaredEncoding.
  const auto* bytes = reinterpret_cast<const unsigned char*>(document.data()) + skip;
  // Trailing bytes too few for a whole unit are dropped by the division, so no read passes the
  // end.
  const Units<Width, BigEndian> units{bytes, (document.size() - skip) / Width};
  const std::string encoding = bounds.decodesDeclaredEncoding ? DeclaredEncoding(units) : std::string();
  // An empty name, from a missing declaration or a reader that ignores it, goes straight to the
  // scan.
  if (!encoding.empty() && !(Width == 1 ? KeepsASCIIMarkup(encoding) : KeepsWidth(encoding, Width)))
    return "XML document in the encoding \"" + encoding + "\", which is not read";
  return Scan<Units<Width, BigEndian>>(units, bounds, Width).Run(0);
}

// The cast matters where char is signed: 0xEF would be compared as a negative number and not
// match.
bool Begins(std::string_view document, std::initializer_list<unsigned char> bytes) {
  if (document.size() < bytes.size()) return false;
  std::size_t k = 0;
  for (unsigned char b : bytes) {
    if (static_cast<unsigned char>(document[k++]) != b) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> CheckBounds(std::string_view document, const Bounds& bounds) {
  // The first bytes, as libxml2 reads them to choose an encoding.
  if (Begins(document, {0x00, 0x00, 0x00, 0x3C})) return Run<4, true>(document, 0, bounds);
  if (Begins(document, {0x3C, 0x00, 0x00, 0x00})) return Run<4, false>(document, 0, bounds);
  if (Begins(document, {0x00, 0x00, 0x3C, 0x00}) || Begins(document, {0x00, 0x3C, 0x00, 0x00}))
    return std::string("XML document in UCS-4 of a mixed byte order, which is not read");
  if (Begins(document, {0x4C, 0x6F, 0xA7, 0x94})) return std::string("XML document in EBCDIC, which is not read");
  // Without a mark, UTF-16 is recognised by "<?", the start of an XML declaration.
  if (Begins(document, {0x00, 0x3C, 0x00, 0x3F})) return Run<2, true>(document, 0, bounds);
  if (Begins(document, {0x3C, 0x00, 0x3F, 0x00})) return Run<2, false>(document, 0, bounds);
  if (Begins(document, {0xEF, 0xBB, 0xBF})) return Run<1, false>(document, 3, bounds);
  if (Begins(document, {0xFE, 0xFF})) return Run<2, true>(document, 2, bounds);
  if (Begins(document, {0xFF, 0xFE})) return Run<2, false>(document, 2, bounds);
  // Everything else is read as bytes. An empty document ends here too and passes, as the scan has
  // nothing to read.
  return Run<1, false>(document, 0, bounds);
}

}  // namespace xmlbounds
