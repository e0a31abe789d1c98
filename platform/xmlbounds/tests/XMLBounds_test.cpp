// The pass before the parser: what keeps within the bounds passes, whatever
// markup holds quotes, "=", "<" or ">"; the first bound exceeded is named
// with its line, in every encoding the pass reads.
#include <xmlbounds/XMLBounds.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xmlbounds::Bounds;
using xmlbounds::CheckBounds;

// Low enough that the rows can sit exactly on a bound or one past it. decodesDeclaredEncoding
// keeps its default of true, so declared encodings are checked.
constexpr Bounds kSmall{4, 64, 64};

// Turns a pass into the empty string, so that one comparison serves both outcomes; a refusal
// always carries text.
std::string Message(const std::string& document, const Bounds& bounds = kSmall) {
  return CheckBounds(document, bounds).value_or("");
}

// Rows hold markup characters where they must not count. The comment and the CDATA section each
// have five "=", one more than the bound, and the document type has "]" and ">" in a literal, a
// comment and an instruction. The longest tag is 6 + 56 + 2 = 64 bytes, exactly the bound, because
// only a greater length is refused.
TEST(XMLBounds, MarkupWithinTheBoundsPasses) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"four attributes", "<a b=\"1\" c='2' d = \"3\" xmlns:e=\"u\"/>"},
      {"= and > inside values", "<a b=\"x=y>z\" c='\"=\"' d=\"'='\"/>"},
      {"an end tag", "<a></a >"},
      {"a comment of = and quotes", "<a><!-- b=\"1\" c='2 d=3 e=4 f=5 < --></a>"},
      {"a CDATA section of tags", "<a><![CDATA[<b c=1 d=2 e=3 f=4 g=5>\"]]></a>"},
      {"the declaration's pseudo-attributes",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" x=\"\"?><a/>"},
      {"a document type with an internal subset",
       "<!DOCTYPE a [<!ENTITY e \"x>y]\"><!-- ] > -->\n<?p ] >?>]><a b=\"&e;\"/>"},
      {"a byte-order mark", "\xEF\xBB\xBF<a b=\"1\"/>"},
      {"a declared Latin-1", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a b=\"\xE9\"/>"},
      {"a declared Shift_JIS", "<?xml version='1.0' encoding = 'Shift_JIS'?><a/>"},
      {"a text of 64 bytes", "<a>" + std::string(64, 't') + "</a>"},
      {"a tag of 64 bytes", "<a b=\"" + std::string(56, 'v') + "\">"},
      // Unfinished markup is the parser's to refuse.
      {"an unfinished tag", "<a b=\"1\" c=\"2"},
      {"an unfinished comment", "<a><!-- b=1 c=2"},
      {"no markup", "plain"},
      {"nothing", ""},
  };
  for (const auto& [what, document] : cases)
    EXPECT_EQ(Message(document), "") << what;
}

TEST(XMLBounds, TheFirstBoundExceededIsNamedWithItsLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<a>\n<b c=\"1\" d=\"2\"\n e=\"3\" f=\"4\" g=\"5\"/></a>", "XML element with more than 4 attributes (line 2)"},
      {"<a b=\"1\" c=\"2\" d=\"3\" xmlns=\"4\" xmlns:e=\"5\"/>", "XML element with more than 4 attributes (line 1)"},
      {"<a>\n<b c=\"" + std::string(58, 'v') + "\"/></a>", "XML tag of more than 64 bytes (line 2)"},
      {"<a></a" + std::string(61, ' ') + ">", "XML tag of more than 64 bytes (line 1)"},
      {"<a>\n\n" + std::string(63, 't') + "</a>", "XML text of more than 64 bytes (line 3)"},
      {"<a/>" + std::string(65, '\n'), "XML text of more than 64 bytes (line 66)"},
      {"<a><!--" + std::string(58, '-') + "--></a>", "XML comment of more than 64 bytes (line 1)"},
      {"<a><![CDATA[" + std::string(53, 'c') + "]]></a>", "XML CDATA section of more than 64 bytes (line 1)"},
      {"<?p " + std::string(60, 'p') + "?><a/>", "XML processing instruction of more than 64 bytes (line 1)"},
      {"<!DOCTYPE a [<!ENTITY e \"" + std::string(40, 'e') + "\">]><a/>",
       "XML declaration of more than 64 bytes (line 1)"},
      {"<!DOCTYPE a [<!-- " + std::string(50, ' ') + " -->]><a/>", "XML declaration of more than 64 bytes (line 1)"},
      {std::string("\x4C\x6F\xA7\x94", 4), "XML document in EBCDIC, which is not read"},
      {std::string("\0<\0\0", 4), "XML document in UCS-4 of a mixed byte order, which is not read"},
      // Encodings whose markup is not ASCII's bytes: libxml2 would decode
      // tags the pass never saw.
      {"<?xml version=\"1.0\" encoding=\"UTF-7\"?><a>+ADw-b c+AD0-'1'/+AD4-</a>",
       "XML document in the encoding \"UTF-7\", which is not read"},
      {"<?xml version=\"1.0\" encoding=\"ibm037\"?>", "XML document in the encoding \"IBM037\", which is not read"},
      {"<?xml version=\"1.0\" encoding='ISO-2022-JP'?><a/>",
       "XML document in the encoding \"ISO-2022-JP\", which is not read"},
      {"<?xml version=\"1.0\" encoding=\"UCS-4\"?><a/>", "XML document in the encoding \"UCS-4\", which is not read"},
  };
  // The document's first 40 characters identify a failing row without printing all of it.
  for (const auto& [document, message] : cases)
    EXPECT_EQ(Message(document), message) << document.substr(0, 40);
  // A reader of bytes as UTF-8 takes any declaration.
  Bounds bytes = kSmall;
  // Run then takes the encoding name as empty and scans the bytes, so a UTF-7 declaration like the
  // one refused above passes.
  bytes.decodesDeclaredEncoding = false;
  EXPECT_EQ(Message("<?xml version=\"1.0\" encoding=\"UTF-7\"?><a/>", bytes), "");
}

// Each ASCII character of text as one unit of width bytes in a byte order.
std::string Encoded(const std::string& text, unsigned width, bool bigEndian, bool mark) {
  std::string out;
  // For '<' (0x3C) and a width of 2, little-endian shifts by 0 and then 8, giving 3C 00;
  // big-endian shifts by 8 and then 0, giving 00 3C.
  auto put = [&](char32_t c) {
    for (unsigned k = 0; k < width; ++k) {
      const unsigned shift = 8 * (bigEndian ? width - 1 - k : k);
      out += static_cast<char>((c >> shift) & 0xFF);
    }
  };
  // Written through put, the mark follows the byte order: FE FF for big-endian UTF-16 and FF FE
  // for little-endian, the two forms CheckBounds looks for.
  if (mark) put(0xFEFF);
  // Without the cast a char above 0x7F could be sign-extended and fill the upper bytes of its
  // unit.
  for (char c : text)
    put(static_cast<unsigned char>(c));
  return out;
}

// The same texts go through each width and byte order, so a wrong unit read shows as a missed or
// an extra attribute. The last check puts 40 letters against 64 bytes: UTF-16 allows 32 units and
// stops at the 33rd letter, UCS-4 allows 16 and stops at the 17th, and both messages still say 64
// bytes.
TEST(XMLBounds, WideEncodingsAreCountedByTheirCharacters) {
  // Four attributes exactly; the "=" in the last value and the one in the comment would make it
  // six if they were counted.
  const std::string four = "<?xml version=\"1.0\"?><a b=\"1\" c='2' d=\"3\" e=\"x=y\"><!-- f=6 --></a>";
  const std::string five = "<?xml version=\"1.0\"?><a b=\"1\" c='2' d=\"3\" e=\"4\" f=\"5\"/>";
  // Roomy byte bounds, so that even at four bytes a character the attribute count is the only
  // bound these documents can exceed.
  const Bounds wide{4, 1 << 10, 1 << 10};
  struct Encoding {
    const char* what;
    unsigned width;
    bool bigEndian;
    bool mark;
  };
  for (const Encoding& e :
       {Encoding{"UTF-16LE", 2, false, false}, Encoding{"UTF-16BE", 2, true, false},
        Encoding{"UTF-16LE with its mark", 2, false, true}, Encoding{"UTF-16BE with its mark", 2, true, true},
        Encoding{"UCS-4LE", 4, false, false}, Encoding{"UCS-4BE", 4, true, false}}) {
    // Adds the encoding's name to any failure in the loop, since the assertions are the same for
    // every row.
    SCOPED_TRACE(e.what);
    EXPECT_EQ(Message(Encoded(four, e.width, e.bigEndian, e.mark), wide), "");
    EXPECT_EQ(Message(Encoded(five, e.width, e.bigEndian, e.mark), wide),
              "XML element with more than 4 attributes (line 1)");
    // Its declaration may name its own encoding, and no other.
    const std::string declared = e.width == 2 ? "UTF-16" : "UCS-4";
    // A declaration without a byte order is enough, as KeepsWidth lists the plain names too; the
    // order itself came from the first bytes.
    EXPECT_EQ(
        Message(Encoded("<?xml version=\"1.0\" encoding=\"" + declared + "\"?><a/>", e.width, e.bigEndian, e.mark),
                wide),
        "");
    // UTF-8 is not among the names for either width, so a wide document declaring it is refused
    // before any tag is read.
    EXPECT_EQ(Message(Encoded("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", e.width, e.bigEndian, e.mark), wide),
              "XML document in the encoding \"UTF-8\", which is not read");
    // Bounds are bytes, whatever a character takes.
    EXPECT_EQ(Message(Encoded("<a>" + std::string(40, 't') + "</a>", e.width, e.bigEndian, e.mark), kSmall),
              "XML text of more than 64 bytes (line 1)");
  }
}

// The hostile rows at the bounds a reader sets: refused with a message
// (their time is measured in bench/xmlbounds_bench.cpp).
TEST(XMLBounds, RefusesTheHostileRows) {
  // 256 attributes, 64 KiB for a tag and 1 MiB for a text.
  const Bounds reader{256, 64 << 10, 1 << 20};
  std::string attributes = "<a";
  // Every name is different, so the tag has no duplicate a parser could stop at early. The 257th
  // "=" comes after roughly 2,200 bytes, well before the 64 KiB tag bound, which is why the
  // message speaks of attributes.
  for (int k = 0; k < 200000; ++k)
    attributes += " a" + std::to_string(k) + "=\"1\"";
  attributes += "/>";
  EXPECT_EQ(Message(attributes, reader), "XML element with more than 256 attributes (line 1)");
  // Of the 50 MiB, the scan reads 1 MiB and one byte more before it refuses.
  EXPECT_EQ(Message("<a>" + std::string(50 << 20, 'x') + "</a>", reader),
            "XML text of more than 1048576 bytes (line 1)");
}

}  // namespace
