// The XML document model over the default parser plug-in: matrices, arrays,
// leaves, lookups by attributes, copies and the values info trees read.
#include <Core/DMModelDatabase.h>
#include <Core/DMXML.h>
#include "xml/ADMXMLElementInfo.h"
#include "xml/ADMXMLNodeImp.h"

#include "modeldb/ModelInfoHandlers.h"
#include "CFText.h"

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <gtest/gtest.h>

#include <string>

namespace xml_test {
namespace {

using dmtest::Str;
using dmtest::Text;

// The root of the document, or NULL with the parser's error in `error`.
ADMXMLElementImp* Parse(const std::string& xml, std::string* error = nullptr) {
  // EXPECT and a plain return stand here because gtest's ASSERT macros work only in functions that
  // return void.
  ADMXMLParser* parser = ADMXMLParserFactory::defaultFactory()->newDefaultParser();
  EXPECT_NE(parser, nullptr) << "the parser plug-in did not load";
  if (!parser) return nullptr;
  CFStringRef text = Str(xml);
  CFStringRef description = nullptr;
  ADMXMLElementImp* root = parser->newRootFromString(text, &description);
  if (error) *error = Text(description);
  // The description is a reference the caller owns, so it is released here, after its text was
  // taken. The root is also a new reference, which passes on to the test.
  if (description) CFRelease(description);
  CFRelease(text);
  parser->release();
  return root;
}

// The cases expect a leaf to have no child elements, a matrix to have children that differ by name
// or attributes, and an array to have several children that are all alike. A lone child makes a
// matrix, and two like children beside a different one fit none of the three.
TEST(XMLElement, ShapesOfChildren) {
  struct Case {
    const char* xml;
    bool leaf, matrix, array;
  } cases[] = {
      {"<a>text</a>", true, false, false},
      {"<a/>", true, false, false},
      {"<a><i name=\"x\">1</i><i name=\"y\">2</i></a>", false, true, false},
      {"<a><i>1</i><i>2</i><i>3</i></a>", false, false, true},
      // Blank text between elements changes nothing.
      {"<a>\n  <i>1</i>\n  <i>2</i>\n</a>", false, false, true},
      {"<a>\n  <b>1</b>\n  <c>2</c>\n</a>", false, true, false},
      {"<a><i>1</i></a>", false, true, false},
      {"<a><i>1</i><i>2</i><j>3</j></a>", false, false, false},
  };
  for (const Case& c : cases) {
    ADMXMLElementImp* root = Parse(c.xml);
    ASSERT_NE(root, nullptr) << c.xml;
    EXPECT_EQ(root->isLeaf(), c.leaf) << c.xml;
    EXPECT_EQ(root->isMatrix(), c.matrix) << c.xml;
    EXPECT_EQ(root->isArray(), c.array) << c.xml;
    root->release();
  }
}

TEST(XMLElement, LookupsByNameAndAttributes) {
  ADMXMLElementImp* root = Parse(
      "<r><s name=\"one\" kind=\"a\">1</s><s kind=\"b\" name=\"two\">2</s><t>text</t>"
      "<u n=\"1\"/><u n=\"2\"/></r>");
  ASSERT_NE(root, nullptr);
  // The attribute's value comes before its name in the arguments. The element found belongs to the
  // tree: it is not released here and must not be used after the root's release.
  ADMXMLElementImp* second = root->elementNamedWithAttributeValue(CFSTR("s"), CFSTR("two"), CFSTR("name"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Text(second->value()), "2");
  // The identifier sorts the attribute names: a map in any order finds the
  // child by its identifier; a partial map by containment.
  const void* keys[] = {CFSTR("name"), CFSTR("kind")};
  const void* values[] = {CFSTR("two"), CFSTR("b")};
  CFDictionaryRef both =
      CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // Moving both arrays on by one leaves the single pair kind=b. The first s has kind=a, so the
  // partial map still picks out one element.
  CFDictionaryRef kindOnly = CFDictionaryCreate(nullptr, keys + 1, values + 1, 1, &kCFTypeDictionaryKeyCallBacks,
                                                &kCFTypeDictionaryValueCallBacks);
  EXPECT_EQ(root->elementNamedWithAttributes(CFSTR("s"), both), second);
  EXPECT_EQ(root->elementNamedWithAttributes(CFSTR("s"), kindOnly), second);
  // The identifier is the element name followed by the sorted attribute names, with the value
  // after each name: s, kind, b, name, two.
  EXPECT_EQ(Text(second->elementIdentifier()), "skindbnametwo");
  EXPECT_EQ(root->elementNamedWithAttributeValue(CFSTR("s"), CFSTR("three"), CFSTR("name")), nullptr);
  CFRelease(both);
  CFRelease(kindOnly);
  EXPECT_EQ(root->elementsNamed(CFSTR("u")).size(), 2u);
  // The index counts from zero among the elements of that name, not among all children: index 1 is
  // the second u, though it is the fifth child of r. One past the last gives null.
  EXPECT_EQ(root->elementNamedAtIndex(CFSTR("u"), 1), root->elementsNamed(CFSTR("u"))[1]);
  EXPECT_EQ(root->elementNamedAtIndex(CFSTR("u"), 2), nullptr);
  ADMXMLNodeImp* leaf = root->elementNamed(CFSTR("t"));
  ASSERT_NE(leaf, nullptr);
  EXPECT_TRUE(leaf->isLeaf());
  EXPECT_EQ(Text(leaf->content()), "text");
  root->release();
}

TEST(XMLElement, CopiesAreDeepAndIndependent) {
  ADMXMLElementImp* root = Parse("<r a=\"1\"><s name=\"x\"><v>1</v></s><s name=\"y\"><v>2</v></s></r>");
  ASSERT_NE(root, nullptr);
  auto* copy = static_cast<ADMXMLElementImp*>(root->copy());
  // An element is not a copy of itself, while the relation between source and copy holds in both
  // directions.
  EXPECT_FALSE(root->isACopyOf(root));
  EXPECT_TRUE(copy->isACopyOf(root));
  EXPECT_TRUE(root->isACopyOf(copy));
  // The same lookup in both trees must give different objects, and each must be the second child
  // of its own tree. A copy whose lookups still led to the source's children would fail here.
  ADMXMLElementImp* mine = root->elementNamedWithAttributeValue(CFSTR("s"), CFSTR("y"), CFSTR("name"));
  ADMXMLElementImp* theirs = copy->elementNamedWithAttributeValue(CFSTR("s"), CFSTR("y"), CFSTR("name"));
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(mine, root->children()[1]);
  EXPECT_EQ(theirs, copy->children()[1]);
  // A changed copy is no longer a copy, and the source keeps its children.
  copy->removeChildAtIndex(0);
  EXPECT_FALSE(copy->isACopyOf(root));
  EXPECT_EQ(root->children().size(), 2u);
  copy->release();
  root->release();
}

TEST(XMLElement, InfoTreeValues) {
  ADMXMLElementImp* root = Parse(
      "<r><List><Item>a</Item><Item>b</Item><Item>c</Item></List>"
      "<Map><x>1</x><y>2</y><z/></Map>"
      "<B64>aGVsbG8=</B64><NotB64>he!lo</NotB64><Num>2.5 mm</Num>"
      "<Date>2011-03-04 05:06:07 +0000</Date></r>");
  ASSERT_NE(root, nullptr);
  ADMXMLElementInfo info(root);
  ADMInfo* list = info.newInfoNamed(CFSTR("List"));
  ASSERT_NE(list, nullptr);
  // Like children are read as an array and children of different names as a dictionary keyed by
  // name. The value is borrowed from the info, so it is used before the info is released.
  CFTypeRef items = list->value();
  ASSERT_TRUE(items && CFGetTypeID(items) == CFArrayGetTypeID());
  ASSERT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(items)), 3);
  EXPECT_EQ(Text(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(items), 2)), "c");
  EXPECT_EQ(list->count(), 3);
  list->release();

  ADMInfo* map = info.newInfoForPath(CFSTR("Map"));
  ASSERT_NE(map, nullptr);
  CFTypeRef entries = map->value();
  ASSERT_TRUE(entries && CFGetTypeID(entries) == CFDictionaryGetTypeID());
  EXPECT_EQ(Text(CFDictionaryGetValue(static_cast<CFDictionaryRef>(entries), CFSTR("y"))), "2");
  // The empty element z is present with an empty string, which differs from a missing key.
  EXPECT_EQ(Text(CFDictionaryGetValue(static_cast<CFDictionaryRef>(entries), CFSTR("z"))), "");
  EXPECT_EQ(map->copyStringValue(), nullptr);
  map->release();

  // Gives the data at a path as a string, or "(none)" when the path or its data is missing, so
  // that a failure shows as a readable mismatch.
  auto bytes = [&](const char* path) {
    CFStringRef p = Str(path);
    ADMInfo* node = info.newInfoForPath(p);
    CFRelease(p);
    std::string out = "(none)";
    if (CFDataRef data = node ? node->copyDataValue() : nullptr) {
      out.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                 static_cast<std::size_t>(CFDataGetLength(data)));
      CFRelease(data);
    }
    if (node) node->release();
    return out;
  };
  EXPECT_EQ(bytes("B64"), "hello");
  // The exclamation mark is outside the base64 alphabet, so the text's own bytes come back
  // undecoded.
  EXPECT_EQ(bytes("NotB64"), "he!lo");

  ADMInfo* number = info.newInfoForPath(CFSTR("Num"));
  ASSERT_NE(number, nullptr);
  CFNumberRef n = number->copyNumberValue();
  float value = 0;
  ASSERT_NE(n, nullptr);
  CFNumberGetValue(n, kCFNumberFloatType, &value);
  // The number is read from the start of the text and the unit after it is dropped. 2.5 is exact
  // in binary, so comparing for equality holds.
  EXPECT_EQ(value, 2.5f);
  CFRelease(n);
  number->release();

  ADMInfo* date = info.newInfoForPath(CFSTR("Date"));
  ASSERT_NE(date, nullptr);
  CFDateRef when = date->copyDateValue();
  ASSERT_NE(when, nullptr);
  // Absolute time counts seconds from the start of 2001 in GMT: 3714 days of 86400 seconds are
  // 320889600, and 05:06:07 adds 18367.
  EXPECT_EQ(CFDateGetAbsoluteTime(when), 320907967.0);
  CFRelease(when);
  date->release();

  // Map has a child x, so it is the empty step in the path that gives null here. The next path
  // fails on a missing child.
  EXPECT_EQ(info.newInfoForPath(CFSTR("Map//x")), nullptr);
  EXPECT_EQ(info.newInfoForPath(CFSTR("Map/w")), nullptr);
  root->release();
}

TEST(XMLParser, HostileDocumentsGiveAnError) {
  std::string deep;
  for (int i = 0; i < 5000; ++i)
    deep += "<a>";
  const std::string cases[] = {
      "",
      "<a><b></a>",
      "not xml",
      deep,
  };
  for (const std::string& xml : cases) {
    std::string error;
    ADMXMLElementImp* root = Parse(xml, &error);
    // The message is cut to 60 characters because the nested document is 15000 long.
    EXPECT_EQ(root, nullptr) << xml.substr(0, 60);
    EXPECT_NE(error, "(none)") << xml.substr(0, 60);
    if (root) root->release();
  }
  // Declared entities stay unexpanded: a billion-laughs document reads
  // quickly into a small tree.
  std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"ha\">";
  // Each level names the one below ten times, so expanding l9 would give a billion copies of "ha",
  // about two gigabytes of text.
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j)
      laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><a><b>&l9;</b><c>&ext;</c></a>";
  ADMXMLElementImp* root = Parse(laughs);
  ASSERT_NE(root, nullptr);
  ADMXMLNodeImp* b = root->elementNamed(CFSTR("b"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->content(), nullptr);
  // An undeclared (or external) entity is never fetched: no text either.
  ADMXMLNodeImp* c = root->elementNamed(CFSTR("c"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->content(), nullptr);
  root->release();
}

// Model files of a tag with 200,000 attributes or a text far beyond any
// model file's are refused, with the bound they exceed, before they are read.
TEST(XMLParser, DocumentsBeyondTheBoundsAreRefusedWithTheBound) {
  // The attribute names all differ, so a repeated name cannot be the reason for the refusal.
  std::string attributes = "<Model";
  for (int i = 0; i < 200000; ++i)
    attributes += " a" + std::to_string(i) + "=\"1\"";
  attributes += "/>";
  std::string error;
  EXPECT_EQ(Parse(attributes, &error), nullptr);
  EXPECT_EQ(error, "XML element with more than 256 attributes (line 1)");
  EXPECT_EQ(Parse("<Model>\n" + std::string(2 << 20, 'm') + "</Model>", &error), nullptr);
  EXPECT_EQ(error, "XML text of more than 1048576 bytes (line 2)");
}

// A parent element appended to the own tree may later match another of the
// parent's elements by a looser attribute match: it is still the parent's,
// and merging must not add to it.
TEST(XMLElement, MergeNeverChangesTheParentsElements) {
  // The first Opt has no match in the own tree and is appended. The second has no attributes, so a
  // match by containment would accept the first one and put W into it. The first must therefore
  // keep its single child, and the own tree must end with two Opt elements.
  ADMXMLElementImp* parent = Parse("<M><Opt k=\"1\"><V>1</V></Opt><Opt><W>2</W></Opt></M>");
  ADMXMLElementImp* own = Parse("<M><Parent>P</Parent></M>");
  ASSERT_TRUE(parent && own);
  ASSERT_TRUE(parent->isMatrix() && own->isMatrix());
  ADMXMLModelInfoHandler::mergeXMLElement(own, parent);
  auto* first = static_cast<ADMXMLElementImp*>(parent->children()[0].get());
  EXPECT_EQ(first->children().size(), 1u) << "the parent's element gained children";
  EXPECT_EQ(own->elementsNamed(CFSTR("Opt")).size(), 2u);
  own->release();
  parent->release();
}

TEST(XMLParserFactory, UnknownParserIsNone) {
  EXPECT_EQ(ADMXMLParserFactory::defaultFactory()->newParserNamed(CFSTR("ANoSuchParser")), nullptr);
}

// Clients read documents as info trees, from text or bytes; a document the
// parser refuses gives none and the parser's error.
TEST(XMLParserFactory, InfoTreesOfDocuments) {
  ADMXMLParserFactory* factory = ADMXMLParserFactory::defaultFactory();
  TRVCFOwner<CFStringRef> good(Str("<Model name=\"M\"><Family>F</Family></Model>"));
  TRVCFOwner<CFDataRef> bytes(CFStringCreateExternalRepresentation(nullptr, good, kCFStringEncodingUTF8, 0));
  // The same document as text and as UTF-8 bytes must give the same tree. Attributes are read from
  // properties(), child elements through newInfoNamed.
  for (ADMInfo* made : {factory->newInfoFromString(good), factory->newInfoFromData(bytes)}) {
    ObjectOwner<ADMInfo> root(made);
    ASSERT_NE(root.get(), nullptr);
    EXPECT_EQ(Text(root->name()), "Model");
    EXPECT_EQ(Text(CFDictionaryGetValue(root->properties(), CFSTR("name"))), "M");
    ObjectOwner<ADMInfo> family(root->newInfoNamed(CFSTR("Family")));
    ASSERT_NE(family.get(), nullptr);
    EXPECT_EQ(Text(family->value()), "F");
  }
  TRVCFOwner<CFStringRef> bad(Str("<a><b></a>"));
  TRVCFOwner<CFStringRef> error;
  // out() hands the owner's slot to the factory, so the error reference is released with the
  // owner. The argument can be left out, as the calls below do with null input.
  EXPECT_EQ(factory->newInfoFromString(bad, error.out()), nullptr);
  EXPECT_NE(error.get(), nullptr);
  EXPECT_EQ(factory->newInfoFromString(nullptr), nullptr);
  EXPECT_EQ(factory->newInfoFromData(nullptr), nullptr);
}

}  // namespace
}  // namespace xml_test
