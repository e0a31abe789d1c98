#include <CoreFoundation/CFXMLParser.h>

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Text(CFStringRef s) {
  if (s == nullptr) return "<null>";
  char buffer[1024];
  if (!CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<unconvertible>";
  return buffer;
}

// Records every callback as one line; structures are the recorder's own
// numbered items. A structure is refused for elements named "skip", and
// the parse is aborted at an element named "abort".
struct Recorder {
  std::vector<std::string> lines;
  std::vector<std::string> names;  // structure i + 1 -> its description

  static void* Create(CFXMLParserRef parser, CFXMLNodeRef node, void* info) {
    auto* r = static_cast<Recorder*>(info);
    std::string name = Text(CFXMLNodeGetString(node));
    std::string line = std::to_string(CFXMLNodeGetTypeCode(node)) + ":" + name;
    if (CFXMLNodeGetTypeCode(node) == kCFXMLNodeTypeElement) {
      auto* e = static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(node));
      for (CFIndex i = 0; i < CFArrayGetCount(e->attributeOrder); ++i) {
        auto key = static_cast<CFStringRef>(CFArrayGetValueAtIndex(e->attributeOrder, i));
        line += " " + Text(key) + "=" + Text(static_cast<CFStringRef>(CFDictionaryGetValue(e->attributes, key)));
      }
      if (e->isEmpty) line += " /";
      if (name == "skip") return nullptr;
      if (name == "abort") {
        CFStringRef why = CFStringCreateWithCString(nullptr, "stopped here", kCFStringEncodingUTF8);
        CFXMLParserAbort(parser, kCFXMLErrorNoData, why);
        CFRelease(why);
        return nullptr;
      }
    }
    r->names.push_back(line);
    r->lines.push_back("create " + line);
    return reinterpret_cast<void*>(r->names.size());
  }
  static void Add(CFXMLParserRef, void* parent, void* child, void* info) {
    auto* r = static_cast<Recorder*>(info);
    r->lines.push_back("add " + r->Name(parent) + " <- " + r->Name(child));
  }
  static void End(CFXMLParserRef, void* item, void* info) {
    auto* r = static_cast<Recorder*>(info);
    r->lines.push_back("end " + r->Name(item));
  }
  std::string Name(void* item) const {
    auto i = reinterpret_cast<size_t>(item);
    return i >= 1 && i <= names.size() ? names[i - 1] : "?";
  }
};

struct ParseResult {
  bool ok = false;
  CFXMLParserStatusCode status = 0;
  std::string description;
  std::vector<std::string> lines;
  bool documentKept = false;
};

ParseResult Parse(const std::string& xml, CFOptionFlags options = kCFXMLParserSkipWhitespace) {
  Recorder recorder;
  CFXMLParserCallBacks callbacks{0, Recorder::Create, Recorder::Add, Recorder::End, nullptr, nullptr};
  CFXMLParserContext context{0, &recorder, nullptr, nullptr, nullptr};
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size()));
  CFXMLParserRef parser = CFXMLParserCreate(nullptr, data, nullptr, options, 1, &callbacks, &context);
  CFRelease(data);
  ParseResult result;
  if (parser == nullptr) return result;
  result.ok = CFXMLParserParse(parser);
  result.status = CFXMLParserGetStatusCode(parser);
  CFStringRef description = CFXMLParserCopyErrorDescription(parser);
  if (description) {
    result.description = Text(description);
    CFRelease(description);
  }
  result.documentKept = CFXMLParserGetDocument(parser) == reinterpret_cast<void*>(1);
  CFRelease(parser);
  result.lines = recorder.lines;
  return result;
}

struct EventCase {
  const char* name;
  const char* xml;
  std::vector<std::string> lines;
};

class CFXMLParserEvents : public testing::TestWithParam<EventCase> {};

TEST_P(CFXMLParserEvents, DeliversNodesInDocumentOrder) {
  ParseResult r = Parse(GetParam().xml);
  ASSERT_TRUE(r.ok) << r.description;
  EXPECT_EQ(r.status, kCFXMLStatusParseSuccessful);
  EXPECT_TRUE(r.documentKept);
  EXPECT_EQ(r.lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CFXMLParserEvents,
    testing::Values(EventCase{"Attributes",
                              "<a Type=\"STRING\" File=\"x.xml\">v</a>",
                              {"create 1:", "create 2:a Type=STRING File=x.xml", "add 1: <- 2:a Type=STRING File=x.xml",
                               "create 6:v", "add 2:a Type=STRING File=x.xml <- 6:v", "end 6:v",
                               "end 2:a Type=STRING File=x.xml", "end 1:"}},
                    EventCase{"EmptyElementTag",
                              "<a><b Type=\"STRING\"/><c></c></a>",
                              {"create 1:", "create 2:a", "add 1: <- 2:a", "create 2:b Type=STRING /",
                               "add 2:a <- 2:b Type=STRING /", "end 2:b Type=STRING /", "create 2:c", "add 2:a <- 2:c",
                               "end 2:c", "end 2:a", "end 1:"}},
                    EventCase{"WhiteSpaceOnlyTextDropped",
                              "<a>\n  <b> x </b>\n</a>",
                              {"create 1:", "create 2:a", "add 1: <- 2:a", "create 2:b", "add 2:a <- 2:b",
                               "create 6: x ", "add 2:b <- 6: x ", "end 6: x ", "end 2:b", "end 2:a", "end 1:"}},
                    EventCase{"CommentCDataAndReferences",
                              "<a><!--c--><![CDATA[<x>]]>1&amp;2&#65;&nbsp;z</a>",
                              {"create 1:",         "create 2:a",
                               "add 1: <- 2:a",     "create 5:c",
                               "add 2:a <- 5:c",    "end 5:c",
                               "create 7:<x>",      "add 2:a <- 7:<x>",
                               "end 7:<x>",         "create 6:1&2A",
                               "add 2:a <- 6:1&2A", "end 6:1&2A",
                               "create 10:nbsp",    "add 2:a <- 10:nbsp",
                               "end 10:nbsp",       "create 6:z",
                               "add 2:a <- 6:z",    "end 6:z",
                               "end 2:a",           "end 1:"}},
                    EventCase{"RefusedStructureSkipsDescendants",
                              "<a><skip><b/>t</skip><c/></a>",
                              {"create 1:", "create 2:a", "add 1: <- 2:a", "create 2:c /", "add 2:a <- 2:c /",
                               "end 2:c /", "end 2:a", "end 1:"}},
                    EventCase{"ExternalEntityIsNotLoaded",
                              "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>",
                              {"create 1:", "create 2:a", "add 1: <- 2:a", "create 10:x", "add 2:a <- 10:x", "end 10:x",
                               "end 2:a", "end 1:"}}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST(CFXMLParser, KeepsWhiteSpaceWithoutTheSkipOption) {
  ParseResult r = Parse("<a> </a>", kCFXMLParserNoOptions);
  ASSERT_TRUE(r.ok);
  EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "create 6: "), r.lines.end());
}

struct MalformedCase {
  const char* name;
  const char* xml;
};

class CFXMLParserMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(CFXMLParserMalformed, FailsWithADescription) {
  ParseResult r = Parse(GetParam().xml);
  EXPECT_FALSE(r.ok);
  EXPECT_GT(r.status, 0);
  EXPECT_FALSE(r.description.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CFXMLParserMalformed,
                         testing::Values(MalformedCase{"Empty", ""}, MalformedCase{"Unclosed", "<a><b></b>"},
                                         MalformedCase{"Mismatched", "<a></b>"}, MalformedCase{"TwoRoots", "<a/><b/>"},
                                         MalformedCase{"BadAttribute", "<a x=1/>"},
                                         MalformedCase{"BadCharRef", "<a>&#xZZ;</a>"},
                                         MalformedCase{"NotXml", "plain text"}),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                           return std::string(info.param.name);
                         });

// Declared internal entities are delivered as references by name; their
// text is never read, so nesting them amplifies nothing.
TEST(CFXMLParser, DeclaredEntitiesAreDeliveredUnexpanded) {
  std::string doc = "<!DOCTYPE a [<!ENTITY e0 \"lollollollollollollollollollol\">";
  for (int i = 1; i < 12; ++i) {
    doc += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k)
      doc += "&e" + std::to_string(i - 1) + ";";
    doc += "\">";
  }
  doc += "]><a v=\"&e11;\">" + [] {
    std::string refs;
    for (int k = 0; k < 1000; ++k)
      refs += "&e11;";
    return refs;
  }() + "</a>";
  ParseResult r = Parse(doc);
  ASSERT_TRUE(r.ok) << r.description;
  size_t references = 0;
  for (const std::string& line : r.lines) {
    EXPECT_EQ(line.find("lol"), std::string::npos) << line;
    references += line == "create 10:e11";
  }
  EXPECT_EQ(references, 1000u);
}

TEST(CFXMLParser, AbortStopsTheParseWithTheGivenStatus) {
  ParseResult r = Parse("<a><abort/><after/></a>");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, kCFXMLErrorNoData);
  EXPECT_EQ(r.description, "stopped here");
  for (const std::string& line : r.lines)
    EXPECT_EQ(line.find("after"), std::string::npos) << line;
}

// Each name libxml2 has not seen costs time in proportion to the names it
// has: a document of more distinct names than any description holds is
// refused; any number of repeated names is read.
TEST(CFXMLParser, RefusesMoreDistinctNamesThanTheBound) {
  std::string distinct = "<a>", repeated = "<a>";
  for (int k = 0; k <= 30000; ++k) {
    distinct += "<n" + std::to_string(k) + "/>";
    repeated += "<n k=\"" + std::to_string(k) + "\"/>";
  }
  distinct += "</a>";
  repeated += "</a>";
  ParseResult r = Parse(distinct);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, kCFXMLErrorMalformedDocument);
  EXPECT_NE(r.description.find("more than 30000 distinct names"), std::string::npos) << r.description;
  EXPECT_TRUE(Parse(repeated).ok);
}

// A start tag of many attributes, or a text larger than any description
// holds, is refused before libxml2 reads a byte: no callback runs, not even
// for the document, and the description names the bound. Up to the bounds,
// the document is read.
TEST(CFXMLParser, RefusesWhatExceedsItsBoundsBeforeReading) {
  auto attributes = [](int count) {
    std::string tag = "<a";
    for (int k = 0; k < count; ++k)
      tag += " a" + std::to_string(k) + "=\"1\"";
    return tag + "/>";
  };
  const std::vector<std::pair<std::string, std::string>> refused = {
      {attributes(200000), "XML element with more than 256 attributes (line 1)"},
      {"<a>" + std::string(50 << 20, 'x') + "</a>", "XML text of more than 1048576 bytes (line 1)"},
  };
  for (const auto& [document, message] : refused) {
    ParseResult r = Parse(document);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, kCFXMLErrorMalformedDocument);
    EXPECT_EQ(r.description, message);
    EXPECT_TRUE(r.lines.empty()) << r.lines.front();
  }
  EXPECT_TRUE(Parse(attributes(256)).ok);
  EXPECT_TRUE(Parse("<a>" + std::string(1 << 20, 'x') + "</a>").ok);
}

// Keeps every node it is given (one reference each), in document order.
struct Keeper {
  std::vector<CFXMLNodeRef> nodes;
  ~Keeper() {
    for (CFXMLNodeRef node : nodes)
      CFRelease(node);
  }
  static void* Create(CFXMLParserRef, CFXMLNodeRef node, void* info) {
    auto* k = static_cast<Keeper*>(info);
    k->nodes.push_back(static_cast<CFXMLNodeRef>(CFRetain(node)));
    return reinterpret_cast<void*>(k->nodes.size());
  }
  static void Add(CFXMLParserRef, void*, void*, void*) {}
  CFStringRef String(size_t i) const { return CFXMLNodeGetString(nodes[i]); }
  CFStringRef Attribute(size_t i, const char* key) const {
    auto* e = static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(nodes[i]));
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    auto value = static_cast<CFStringRef>(CFDictionaryGetValue(e->attributes, k));
    CFRelease(k);
    return value;
  }
};

// Names, attribute values and short texts that repeat are one string that
// the nodes share, and elements without attributes share one empty
// dictionary; a long text is each node's own. Once the parse is over, the
// nodes hold every reference: the parser keeps none.
TEST(CFXMLParser, RepeatedShortTextsShareOneStringTheNodesOwn) {
  const std::string longText(65, 'x');
  const std::string xml = "<r><e Type=\"STRING\">1</e><e Type=\"STRING\">1</e><e Type=\"STRING\">" + longText +
                          "</e><e Type=\"STRING\">" + longText + "</e><n></n><n/></r>";
  Keeper keeper;
  {
    CFXMLParserCallBacks callbacks{0, Keeper::Create, Keeper::Add, nullptr, nullptr, nullptr};
    CFXMLParserContext context{0, &keeper, nullptr, nullptr, nullptr};
    CFDataRef data =
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size()));
    CFXMLParserRef parser =
        CFXMLParserCreate(nullptr, data, nullptr, kCFXMLParserSkipWhitespace, 1, &callbacks, &context);
    CFRelease(data);
    ASSERT_NE(parser, nullptr);
    const bool parsed = CFXMLParserParse(parser);
    // The parser is not released yet: the nodes must already hold every reference.
    const CFIndex nameCount = keeper.nodes.size() > 2 ? CFGetRetainCount(keeper.String(2)) : 0;
    CFRelease(parser);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(keeper.nodes.size(), 12u);  // document, r, each e and its text, the two n
    EXPECT_EQ(nameCount, 4) << "four elements named e";
  }
  const size_t e[] = {2, 4, 6, 8};
  for (size_t i : e) {
    EXPECT_EQ(Text(keeper.String(i)), "e");
    EXPECT_EQ(keeper.String(i), keeper.String(2));
    EXPECT_EQ(Text(keeper.Attribute(i, "Type")), "STRING");
    EXPECT_EQ(keeper.Attribute(i, "Type"), keeper.Attribute(2, "Type"));
  }
  EXPECT_EQ(CFGetRetainCount(keeper.Attribute(2, "Type")), 4) << "one reference a dictionary";
  EXPECT_EQ(Text(keeper.String(3)), "1");
  EXPECT_EQ(keeper.String(3), keeper.String(5));
  EXPECT_EQ(Text(keeper.String(7)), longText);
  EXPECT_EQ(Text(keeper.String(9)), longText);
  EXPECT_NE(keeper.String(7), keeper.String(9));
  EXPECT_EQ(CFGetRetainCount(keeper.String(7)), 1);
  // Elements without attributes: one empty dictionary, held by each of them.
  auto attributes = [&](size_t i) {
    return static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(keeper.nodes[i]))->attributes;
  };
  EXPECT_EQ(CFDictionaryGetCount(attributes(1)), 0);
  EXPECT_EQ(attributes(10), attributes(1));
  EXPECT_EQ(attributes(11), attributes(1));
  EXPECT_EQ(CFGetRetainCount(attributes(1)), 3);
}

TEST(CFXMLParser, RejectsMissingCallbacksAndWrongNodeVersion) {
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("<a/>"), 4);
  CFXMLParserCallBacks none{0, nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(CFXMLParserCreate(nullptr, data, nullptr, 0, 1, &none, nullptr), nullptr);
  CFXMLParserCallBacks ok{0, Recorder::Create, Recorder::Add, Recorder::End, nullptr, nullptr};
  EXPECT_EQ(CFXMLParserCreate(nullptr, data, nullptr, 0, 2, &ok, nullptr), nullptr);
  CFRelease(data);
}

TEST(CFXMLNode, CopyKeepsKindStringAndElementInfo) {
  CFStringRef name = CFStringCreateWithCString(nullptr, "node", kCFStringEncodingUTF8);
  CFMutableDictionaryRef attrs =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(attrs, name, name);
  CFXMLElementInfo info{attrs, nullptr, true, {}};
  CFXMLNodeRef node = CFXMLNodeCreate(nullptr, kCFXMLNodeTypeElement, name, &info, 1);
  CFRelease(attrs);
  ASSERT_NE(node, nullptr);
  CFXMLNodeRef copy = CFXMLNodeCreateCopy(nullptr, node);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(CFGetTypeID(copy), CFXMLNodeGetTypeID());
  EXPECT_EQ(CFXMLNodeGetTypeCode(copy), kCFXMLNodeTypeElement);
  EXPECT_EQ(Text(CFXMLNodeGetString(copy)), "node");
  auto* e = static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(copy));
  EXPECT_TRUE(e->isEmpty);
  EXPECT_EQ(CFDictionaryGetCount(e->attributes), 1);
  EXPECT_TRUE(CFEqual(node, copy));
  CFXMLNodeRef text = CFXMLNodeCreate(nullptr, kCFXMLNodeTypeText, name, nullptr, 1);
  EXPECT_EQ(CFXMLNodeGetInfoPtr(text), nullptr);
  CFRelease(text);
  EXPECT_EQ(CFXMLNodeCreate(nullptr, 99, name, nullptr, 1), nullptr);
  CFRelease(copy);
  CFRelease(node);
  CFRelease(name);
}

}  // namespace

namespace {

TEST(CFXMLParser, ReadsLocalFileURLsOnly) {
  char path[] = "/tmp/cfxml-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "<a><b/></a>", 11), 11);
  close(fd);
  Recorder recorder;
  CFXMLParserCallBacks callbacks{0, Recorder::Create, Recorder::Add, Recorder::End, nullptr, nullptr};
  CFXMLParserContext context{0, &recorder, nullptr, nullptr, nullptr};
  struct {
    std::string url;
    bool created;
  } const cases[] = {
      {std::string("file://") + path, true},
      {"file:///nonexistent/cfxml.xml", false},
      {"file:///tmp/", false},
      {"http://example.invalid/a.xml", false},
  };
  for (const auto& c : cases) {
    CFStringRef text = CFStringCreateWithCString(nullptr, c.url.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithString(nullptr, text, nullptr);
    CFRelease(text);
    ASSERT_NE(url, nullptr) << c.url;
    CFXMLParserRef parser =
        CFXMLParserCreateWithDataFromURL(nullptr, url, kCFXMLParserSkipWhitespace, 1, &callbacks, &context);
    EXPECT_EQ(parser != nullptr, c.created) << c.url;
    if (parser) {
      EXPECT_TRUE(CFXMLParserParse(parser));
      EXPECT_EQ(CFXMLParserGetSourceURL(parser), url);
      CFRelease(parser);
    }
    CFRelease(url);
  }
  unlink(path);
  EXPECT_EQ(recorder.lines.size(), 8u);  // document, a and b: three creates, two adds, three ends
}

}  // namespace
