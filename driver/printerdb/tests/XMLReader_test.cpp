/*
 * Checks what the XML reader makes of a description held in memory: which elements reach the tree,
 * how their text is decoded, which include files are collected and how errors are reported. Most
 * tests call ParseTree, which reads under a Tessik load policy and returns the tree together with
 * the include names, and then look nodes up by path. Failing input is passed through
 * RaisedMessage, which separates the message from the error code. The last test opens a file URL
 * instead, because a file that cannot be opened fails at a different point with a different code.
 */
#include "AAttribXMLParser.h"

#include "TreeSupport.h"

#include <gtest/gtest.h>

using trvutils::AQVString;

namespace {

// Paths start at the unnamed document node, so the root element is their first word, as in "r a".
// A path that is not there gives null, which the tests use to check for absence. The pointer leads
// into the tree, so the ParsedTree has to stay alive while it is used.
AAttribute* Node(ParsedTree const& tree, char const* path)
{
    return tree.root->GetRelativeChildNoThrow(AAttributePath(path), false);
}

// Attributes count only on elements written with a separate end tag. "b" is closed in its own tag,
// so it keeps neither its type nor its include, and y.xml never joins the include list.
TEST(XMLReader, EmptyElementTagsHaveNoAttributes)
{
    ParsedTree tree =
        ParseTree("<r><a Type=\"STRING\" File=\"x.xml\"></a><b Type=\"STRING\" File=\"y.xml\"/><c Type=\"STRING\">v</c>"
                  "<d AVAILABLE=\"NO\"/></r>");
    EXPECT_EQ(Node(tree, "r a")->GetType(false), AAttribVal::kTypeString);
    EXPECT_EQ(Node(tree, "r b")->GetType(false), AAttribVal::kTypeNone);
    EXPECT_EQ(Text(Node(tree, "r b")->GetIncludeFileName()), "");
    EXPECT_NE(Node(tree, "r d"), nullptr);  // "AVAILABLE" does not apply either
    EXPECT_EQ(tree.includes.size(), 1u);
    EXPECT_EQ(Text(tree.includes.at(0)), "x.xml");
    EXPECT_EQ(tree.root->GetType(false), AAttribVal::kTypeNone);  // the document
    EXPECT_EQ(Text(tree.root->GetName()), "");
    EXPECT_EQ(tree.root->CopyXMLAttributes().GetCount(), 0);
    EXPECT_EQ(Node(tree, "r a")->CopyXMLAttributes().GetCount(), 2);
}

// Covers character data, CDATA, comments and references, which all join into one text. Text of
// nothing but blanks is dropped, while the blank before "tail" stays because other text surrounds
// it.
TEST(XMLReader, DecodesTextAndReferences)
{
    struct {
        char const* element;
        // Held as UTF-16 units with a length, since the &nbsp; row expects a zero unit in the
        // middle, where a plain literal would end.
        std::u16string units;
    } const cases[] = {
        {"<t>a&amp;b</t>", u"a&b"},
        {"<t>&#65;&#x41;</t>", u"AA"},
        {"<t>&quot;&apos;&lt;&gt;</t>", u"\"'<>"},
        {"<t>&quote;</t>", u"\""},
        {"<t>x&nbsp;y</t>", std::u16string(u"x") + char16_t(0) + u"y"},
        {"<t>  </t>", u""},
        {"<t><![CDATA[<raw>]]> tail</t>", u"<raw> tail"},
        {"<t>a<!-- note -->b</t>", u"ab"},
    };
    for (auto const& c : cases) {
        ParsedTree tree = ParseTree(c.element);
        ASSERT_TRUE(tree.root) << c.element;
        AAttribute* t = Node(tree, "t");
        EXPECT_EQ(t->GetTextUnits(), c.units) << c.element;
        trvutils::ABuffer buffer(3);
        t->GetText(buffer);
        // Two bytes per unit and no terminator: "a&b" gives 6 bytes and the blank text gives 0.
        EXPECT_EQ(buffer.size(), c.units.size() * 2) << c.element;
    }
    // The reference is passed without its "&" and ";". 0x10041 keeps only 0x0041, a blank after
    // "#" is skipped, and no digits at all give 0.
    EXPECT_EQ(DecodeEntityReference(AQVString("#x10041")), 0x41);  // low 16 bits
    EXPECT_EQ(DecodeEntityReference(AQVString("# 66")), 66);
    EXPECT_EQ(DecodeEntityReference(AQVString("#")), 0);
}

// In a discovery load "YES" keeps the element itself but not its unmarked children, so "top yes x"
// is missing while "top yes y" is there. "ALL" keeps the whole subtree, down to the unmarked
// "deep".
TEST(XMLReader, DiscoveryLoadKeepsMarkedElements)
{
    std::string const xml = "<top NeededForDiscovery=\"YES\">"
                            "<plain><x></x></plain>"
                            "<yes NeededForDiscovery=\"YES\"><x></x><y NeededForDiscovery=\"ALL\"></y></yes>"
                            "<all NeededForDiscovery=\"ALL\"><x><deep></deep></x></all>"
                            "</top><!-- one root -->";
    struct {
        LoadType type;
        char const* path;
        bool present;
    } const cases[] = {
        {kLoadTypeDiscovery, "top", true},       {kLoadTypeDiscovery, "top plain", false},
        {kLoadTypeDiscovery, "top yes", true},   {kLoadTypeDiscovery, "top yes x", false},
        {kLoadTypeDiscovery, "top yes y", true}, {kLoadTypeDiscovery, "top all x deep", true},
        {kLoadTypeFull, "top plain x", true},    {static_cast<LoadType>(2), "top", false},
    };
    for (auto const& c : cases) {
        ParsedTree tree = ParseTree(xml, c.type);
        EXPECT_EQ(Node(tree, c.path) != nullptr, c.present) << c.path << " in load type " << c.type;
    }
    // The root element gets no exemption: unmarked, it is left out too, yet the document node
    // still exists for Node to search.
    EXPECT_EQ(Node(ParseTree("<plain></plain>", kLoadTypeDiscovery), "plain"), nullptr);
}

// Separates two kinds of absence. An unavailable element stays in the tree and is hidden from
// lookup by name, whereas an element the policy rejects is never added, and neither it nor
// anything below it contributes an include.
TEST(XMLReader, AvailabilityAndRejectedSubtrees)
{
    UseSystemVersion("10.6.8");
    ParsedTree tree = ParseTree("<r><no AVAILABLE=\"NO\"></no><lower AVAILABLE=\"no\"></lower>"
                                "<gone CodeBase=\"Tamsel\" File=\"a.xml\"><below File=\"b.xml\"></below></gone>"
                                "<after File=\"c.xml\"></after>"
                                "<dup Type=\"STRING\">first</dup><dup Type=\"STRING\">second</dup></r>");
    AAttribute* r = Node(tree, "r");
    EXPECT_EQ(r->GetNamedChildNoThrow(AQVString("no"), false), nullptr);
    // Access by index still reaches the hidden element, and GetNumChildren counts it as well.
    EXPECT_FALSE(r->GetOwnChild(0)->IsAvailable());
    EXPECT_NE(r->GetNamedChildNoThrow(AQVString("lower"), false), nullptr);
    EXPECT_EQ(r->GetNamedChildNoThrow(AQVString("gone"), false), nullptr);
    ASSERT_EQ(tree.includes.size(), 1u);
    EXPECT_EQ(Text(tree.includes[0]), "c.xml");
    EXPECT_EQ(r->GetNumChildren(false), 5u);  // no, lower, after, dup, dup
    // Among children of the same name, lookup by path finds the first; the second is reached only
    // by index.
    EXPECT_EQ(Text(r->GetChildStringVal(AAttributePath("dup"))), "first");
    EXPECT_EQ(Text(r->GetOwnChild(4)->GetValueText(false)), "second");
}

// An exception raised inside a reader callback does not come through as it was: the illegal
// operator is reported as an unknown exception in xmlAddChild, with the internal error code.
TEST(XMLReader, FailuresNameTheCallbackOrTheReaderError)
{
    struct {
        char const* xml;
        char const* messageStart;
    } const cases[] = {
        {"<r><a Platform=\"OSX XX 10.4\"></a></r>",
         "Parser failed with error Unknown exception in callback xmlAddChild from CFXMLParserRef::Parse in "
         "AttributeMgr::ProcessXMLData."},
        {"<r><a></b></r>", "Parser failed with error "},
        {"", "Parser failed with error "},
    };
    for (auto const& c : cases) {
        int code = 0;
        std::string message = RaisedMessage([&] { ParseTree(c.xml); }, &code);
        // Only the start and the closing location are compared, because the text between them
        // comes from the underlying reader.
        EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << message;
        EXPECT_NE(message.find("in AttributeMgr::ProcessXMLData."), std::string::npos) << message;
        EXPECT_EQ(code, trvutils::kTamselInternalError);
    }
}

// A description of a tag with 200,000 attributes, or of a text far beyond
// any description's, is refused with the bound it exceeds before the
// reader (and libxml2) spends on it.
TEST(XMLReader, DescriptionsBeyondTheBoundsAreRefusedBeforeTheyAreRead)
{
    // Together with Type this makes 200,001 attributes against a bound of 256. They count even
    // though the tag closes itself and its attributes would not be kept.
    std::string attributes = "<r><a Type=\"STRING\"";
    for (int k = 0; k < 200000; ++k)
        attributes += " a" + std::to_string(k) + "=\"1\"";
    attributes += "/></r>";
    struct {
        std::string xml;
        char const* bound;
    } const cases[] = {
        {attributes, "XML element with more than 256 attributes (line 1)"},
        {"<r><a Type=\"STRING\">" + std::string(50 << 20, 'v') + "</a></r>",
         "XML text of more than 1048576 bytes (line 1)"},
    };
    for (auto const& c : cases) {
        int code = 0;
        std::string const message = RaisedMessage([&] { ParseTree(c.xml); }, &code);
        EXPECT_EQ(message, std::string("Parser failed with error ") + c.bound + " in AttributeMgr::ProcessXMLData.");
    }
}

// Failing to open the file is reported by Parse itself as a bad parameter, not as the internal
// error that malformed content gives.
TEST(XMLReader, MissingFileCannotMakeAReader)
{
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 0);
    AttribLoadContext context{kLoadTypeFull, &policy, nullptr};
    std::vector<AQVString> includes;
    int code = 0;
    EXPECT_EQ(RaisedMessage(
                  [&] {
                      AAttribXMLParser::Parse(context, trvutils::AUrl(AQVString("/nonexistent/x.xml"), 0, 0), 0,
                                              includes);
                  },
                  &code),
              "Failed to crete parser for XML file at \"file:///nonexistent/x.xml\" in AAttribXMLParser::Parse.");
    EXPECT_EQ(code, trvutils::kTamselBadParameterError);
}

}  // namespace
