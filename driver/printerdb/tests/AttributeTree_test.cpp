/*
 * Parses small XML texts into attribute trees and checks links, cycles, availability, child order,
 * merging and the copy to a dictionary. A link lets a node show the children, text and XML
 * attributes of its target. It is resolved on first use and the outcome is stored in the node, so
 * the order of the lookups inside a test matters.
 */
#include <printerdb/AAttribute.h>

#include "TreeSupport.h"

#include <trvutils/ADictionary.h>

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

using trvutils::AQVString;

namespace {

std::vector<std::string> Names(std::vector<AAttribute*> const& nodes)
{
    std::vector<std::string> out;
    for (AAttribute* n : nodes)
        out.push_back(Text(n->GetName()));
    return out;
}

// Follows links and raises for a missing path, so a mistyped path ends in an error and not in a
// null pointer. The node belongs to the tree, which must outlive it.
AAttribute* At(ParsedTree const& tree, char const* path)
{
    return tree.root->GetRelativeChild(AAttributePath(path), true);
}

TEST(AttributeTree, LinksGiveChildrenTextAndAttributes)
{
    ParsedTree tree =
        ParseTree("<r><base Note=\"from base\" Type=\"STRING\"><speed></speed><duplex></duplex>base text</base>"
                  "<node Link=\"r base\">own text<speed></speed></node>"
                  "<weak WeakLink=\"r missing\"><own></own></weak>"
                  "<both Link=\"r base\" WeakLink=\"r node\"></both></r>");
    AAttribute* node = At(tree, "r node");
    AAttribute* base = At(tree, "r base");
    // The node's own speed wins over the inherited one. An inherited child is not copied: duplex
    // still names base as its parent.
    EXPECT_EQ(node->GetNamedChild(AQVString("speed"), true)->GetParent(), node);
    EXPECT_EQ(node->GetNamedChild(AQVString("duplex"), true)->GetParent(), base);
    EXPECT_EQ(node->GetNamedChildNoThrow(AQVString("duplex"), false), nullptr);
    // Counting does not merge equal names: the own speed is index 0, then come speed and duplex of
    // base as 1 and 2. That gives three children, and index 2 belongs to base.
    EXPECT_EQ(node->GetNumChildren(true), 3u);
    EXPECT_EQ(node->GetNumChildren(false), 1u);
    EXPECT_EQ(node->GetIndexedChild(2)->GetParent(), base);
    EXPECT_EQ(Text(node->GetValueText(true)), "base text");
    EXPECT_EQ(Text(node->GetValueText(false)), "own text");
    EXPECT_EQ(Text(node->GetChildStringVal(AAttributePath(""))), "base text");  // the target's value
    bool found = false;
    EXPECT_EQ(Text(node->GetXMLAttribute(AQVString("Note"), &found, true)), "from base");
    EXPECT_TRUE(found);
    // The flag is still true from the call before, so this also shows that a miss writes false to
    // it.
    EXPECT_EQ(Text(node->GetXMLAttribute(AQVString("Note"), &found, false)), "");
    EXPECT_FALSE(found);

    AAttribute* weak = At(tree, "r weak");
    // A weak link may lead nowhere. It counts as resolved with a null target and raises nothing,
    // unlike the strong link in the next test.
    EXPECT_EQ(weak->GetLinkTarget(), nullptr);
    EXPECT_EQ(weak->GetLinkState(), AAttribute::kLinkResolved);
    EXPECT_EQ(weak->GetNumChildren(true), 1u);
    EXPECT_EQ(At(tree, "r both")->GetLinkTarget(), base);  // only "Link" counts
}

TEST(AttributeTree, BrokenLinkRaisesOnceThenActsUnlinked)
{
    ParsedTree tree = ParseTree("<r><node Link=\"r nowhere\"><own></own></node></r>");
    AAttribute* node = At(tree, "r node");
    // The bad link is reported once, even by the variant that does not throw. Afterwards the node
    // is marked broken, and lookups see only its own children.
    EXPECT_EQ(RaisedMessage([&] { node->GetNamedChildNoThrow(AQVString("x"), true); }),
              "Bad link path (\"r nowhere\") found in XML data in AAttribute::ResolveLink");
    EXPECT_EQ(node->GetLinkState(), AAttribute::kLinkBroken);
    EXPECT_EQ(node->GetNamedChildNoThrow(AQVString("x"), true), nullptr);
    EXPECT_NE(node->GetNamedChildNoThrow(AQVString("own"), true), nullptr);
}

TEST(AttributeTree, LinkCyclesEndWithAnError)
{
    // The error names the link that closes the loop: x leads to y, whose link "r x" comes back to
    // the start. For the node linked to itself that is its own link.
    ParsedTree tree = ParseTree("<r><x Link=\"r y\"></x><y Link=\"r x\"></y><self Link=\"r self\"></self>"
                                "<p><v Type=\"INTEGER\">1</v><c Link=\"r p\"></c></p></r>");
    std::string const cycle = "Link cycle (\"r x\") found in XML data in AAttribute::ResolveLink";
    EXPECT_EQ(RaisedMessage([&] { tree.root->GetRelativeChildNoThrow(AAttributePath("r x zzz"), true); }), cycle);
    // The loop is cut: the next lookups end.
    EXPECT_EQ(tree.root->GetRelativeChildNoThrow(AAttributePath("r x zzz"), true), nullptr);
    EXPECT_EQ(At(tree, "r y")->GetNumChildren(true), 0u);
    EXPECT_EQ(At(tree, "r x")->GetNumChildren(true), 0u);
    EXPECT_EQ(RaisedMessage([&] { At(tree, "r self")->GetType(true); }),
              "Link cycle (\"r self\") found in XML data in AAttribute::ResolveLink");
    // A link to an ancestor is a fine lookup but cannot be copied out.
    EXPECT_EQ(At(tree, "r p c c c v")->GetValue(true).GetInteger(), 1);
    int code = 0;
    // The link in c leads back to p, so each further c in the path shows the children of p again,
    // and a copy would never end. The delete frees the dictionary should the call return one.
    EXPECT_EQ(RaisedMessage([&] { delete At(tree, "r")->CopyToDictionary(); }, &code),
              "Link cycle found in AAttribute::CopyToDictionary under attribute \"r p c\"");
    EXPECT_EQ(code, trvutils::kTamselInternalError);
}

// Each node linked to the next. Long rows end with an error at the depth
// limit instead of recursing as deep as the file goes.
std::string LinkRow(int links)
{
    std::string xml = "<r>";
    // With 2 links the row is n0 to n1 to n2, and the value sits in the last node.
    for (int k = 0; k < links; ++k)
        xml += "<n" + std::to_string(k) + " Link=\"r n" + std::to_string(k + 1) + "\"></n" + std::to_string(k) + ">";
    std::string last = "n" + std::to_string(links);
    return xml + "<" + last + "><v Type=\"INTEGER\">7</v></" + last + "></r>";
}

TEST(AttributeTree, LinkChainsEndAtTheDepthLimit)
{
    ParsedTree shortRow = ParseTree(LinkRow(60));
    EXPECT_EQ(At(shortRow, "r n0 v")->GetValue(true).GetInteger(), 7);

    ParsedTree longRow = ParseTree(LinkRow(5000));
    int code = 0;
    // From n0 the link to n1 is the first, so the one to n65 is the 65th and goes past the limit
    // of 64.
    EXPECT_EQ(RaisedMessage([&] { At(longRow, "r n0")->GetValue(true); }, &code),
              "Link chain deeper than 64 links (\"r n65\") found in XML data in AAttribute::ResolveLink");
    EXPECT_EQ(code, trvutils::kTamselInternalError);
    // The nodes of the failed resolution act unlinked; the end of the row still resolves.
    EXPECT_EQ(At(longRow, "r n0")->GetLinkState(), AAttribute::kLinkBroken);
    EXPECT_EQ(At(longRow, "r n0")->GetNumChildren(true), 0u);
    // From n4990 only ten links remain to the end at n5000, so the far part of the row is not
    // affected by the failure.
    EXPECT_EQ(At(longRow, "r n4990 v")->GetValue(true).GetInteger(), 7);

    // A row resolved from its end is as long: the limit holds there too.
    ParsedTree fromEnd = ParseTree(LinkRow(200));
    std::string message = RaisedMessage([&] {
        // Resolving from the end never recurses deeply, because the next node is already resolved.
        // The chain still grows: n199 has one link ahead and n136 has 64. So n135 is the first to
        // fail, and its link text is "r n136".
        for (int k = 199; k >= 0; --k)
            At(fromEnd, ("r n" + std::to_string(k)).c_str())->GetLinkTarget();
    });
    EXPECT_EQ(message, "Link chain longer than 64 links (\"r n136\") found in XML data in AAttribute::ResolveLink");
}

TEST(AttributeTree, UnavailableOwnChildHidesTheInheritedOne)
{
    // Plain indexes run over the own children first, b as 0 and c as 1, then over a and b of base
    // as 2 and 3. The last check asks for 3 and gets the own b, since an own child stands in for
    // the inherited one even when unavailable.
    ParsedTree tree = ParseTree("<r><base><a></a><b></b></base>"
                                "<node Link=\"r base\"><b AVAILABLE=\"NO\"></b><c></c></node></r>");
    AAttribute* node = At(tree, "r node");
    EXPECT_EQ(node->GetNamedChildNoThrow(AQVString("b"), true), nullptr);
    EXPECT_FALSE(node->IsNamedChildAvailable(AQVString("b"), true));
    // By node: the hidden own child and the inherited one answer alike.
    EXPECT_FALSE(node->IsNamedChildAvailable(node->GetOwnChild(0), true));
    EXPECT_FALSE(node->IsNamedChildAvailable(At(tree, "r base b"), true));
    EXPECT_TRUE(node->IsNamedChildAvailable(At(tree, "r base a"), true));
    // Without following links an inherited child is not available from this node, although it is
    // in base.
    EXPECT_FALSE(node->IsNamedChildAvailable(At(tree, "r base a"), false));
    std::vector<AQVString> names;
    node->GetChildNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(Text(names[0]), "a");
    EXPECT_EQ(Text(names[1]), "c");
    std::vector<AAttribute*> ordered;
    node->GetChildrenByOrder(ordered);
    EXPECT_EQ(Names(ordered), (std::vector<std::string>{"a", "c"}));
    // Indexing past the own children: the unavailable own b replaces the inherited b.
    EXPECT_EQ(node->GetIndexedChild(3), node->GetOwnChild(0));
}

TEST(AttributeTree, AfterPlacesChildrenInTheOrderedListing)
{
    // The inherited order is a, b, c. An own child goes right behind the one its AFTER names, or
    // to the front if there is no such child. Without AFTER it takes the place of the inherited
    // child of the same name, or goes to the end if it is new, like e.
    struct {
        char const* own;
        std::vector<std::string> order;
    } const cases[] = {
        {"<d AFTER=\"a\"></d>", {"a", "d", "b", "c"}},        {"<d AFTER=\"c\"></d>", {"a", "b", "c", "d"}},
        {"<b AFTER=\"none\"></b>", {"b", "a", "c"}},          {"<b Own=\"yes\"></b>", {"a", "b", "c"}},
        {"<a AFTER=\"c\"></a><e></e>", {"b", "c", "a", "e"}},
    };
    for (auto const& c : cases) {
        ParsedTree tree =
            ParseTree(std::string("<r><base><a></a><b></b><c></c></base><n Link=\"r base\">") + c.own + "</n></r>");
        std::vector<AAttribute*> ordered;
        At(tree, "r n")->GetChildrenByOrder(ordered);
        EXPECT_EQ(Names(ordered), c.order) << c.own;
    }
    ParsedTree tree = ParseTree("<r><base><a></a><b></b></base><n Link=\"r base\"><b Own=\"yes\"></b></n></r>");
    std::vector<AAttribute*> ordered;
    At(tree, "r n")->GetChildrenByOrder(ordered);
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[1]->GetParent(), At(tree, "r n"));  // the own b took the inherited b's place
}

TEST(AttributeTree, MergeAddsMissingChildrenAndKeepsTheFirstFile)
{
    // The trees overlap on purpose: m1 differs in type and text, off is unavailable in the first
    // only, and m2 is new.
    ParsedTree first = ParseTree("<tamsel><printers><m1 Type=\"STRING\">one</m1><off AVAILABLE=\"NO\"></off></printers>"
                                 "<value Type=\"STRING\">first</value></tamsel>");
    ParsedTree second =
        ParseTree("<tamsel><printers><m1 Type=\"INTEGER\">1<extra></extra></m1><m2></m2><off><in></in></off></printers>"
                  "<value Type=\"STRING\">second</value></tamsel>");
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
    first.root->MergeWith(policy, second.root.get());
    // The second tree is destroyed before the checks, so the merged nodes must not depend on it
    // any more.
    second.root.reset();
    AAttribute* printers = At(first, "tamsel printers");
    std::vector<AQVString> names;
    printers->GetChildNames(names);
    ASSERT_EQ(names.size(), 3u);  // m1, m2 and the second file's available "off"
    EXPECT_EQ(Text(first.root->GetChildStringVal(AAttributePath("tamsel value"))), "first");
    // The first file keeps its type and text, yet m1 still gains the child extra from the second
    // file.
    EXPECT_EQ(Text(first.root->GetChildStringVal(AAttributePath("tamsel printers m1"))), "one");
    EXPECT_NE(first.root->GetRelativeChildNoThrow(AAttributePath("tamsel printers m1 extra"), true), nullptr);
    // The raw children are m1, m2 and both off nodes. The available one is added beside the
    // unavailable one and not merged into it, which gives four nodes but three names.
    EXPECT_EQ(printers->GetNumChildren(false), 4u);
    EXPECT_EQ(printers->GetNamedChildNoThrow(AQVString("off"), false), nullptr);  // the first "off" is still found

    ParsedTree other = ParseTree("<other></other>");
    ParsedTree element = ParseTree("<tamsel></tamsel>");
    // Nodes with different names cannot be merged; the call raises.
    EXPECT_EQ(RaisedMessage([&] { At(element, "tamsel")->MergeWith(policy, At(other, "other")); }),
              "Nodes passed to AAttribute::MergeWithdo not correspond");
}

TEST(AttributeTree, CopyToDictionaryBuildsListsAndValues)
{
    // Tray holds numbered children, Tray-0 and Tray-1, and comes out as an array. An element
    // without a type, like g or group, becomes a dictionary of its children.
    ParsedTree tree = ParseTree(
        "<r><Tray><Tray-0><name Type=\"STRING\">upper</name></Tray-0><Tray-1><name "
        "Type=\"STRING\">lower</name></Tray-1></Tray>"
        "<list Type=\"ARRAY\"><i Type=\"INTEGER\">1</i><i Type=\"FLOAT\">2.5</i><g><k Type=\"BOOLEAN\">Y</k></g></list>"
        "<group><on Type=\"BOOLEAN\">n</on><raw Type=\"DATA\">x</raw></group>"
        "<hidden AVAILABLE=\"NO\" Type=\"STRING\">h</hidden></r>");
    std::unique_ptr<trvutils::ADictionary> dictionary(At(tree, "r")->CopyToDictionary());
    CFDictionaryRef d = dictionary->Get();
    // The key is created here and released by its owner. The value is borrowed from the
    // dictionary, as CFDictionaryGetValue does not retain it, so it must not be released.
    auto get = [](CFDictionaryRef dict, char const* key) {
        TRVCFOwner<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        return CFDictionaryGetValue(dict, k.get());
    };
    auto trays = static_cast<CFArrayRef>(get(d, "Tray"));
    // These checks stop the test on failure: asking a null or a value of another type for its
    // count would crash.
    ASSERT_NE(trays, nullptr);
    ASSERT_EQ(CFGetTypeID(trays), CFArrayGetTypeID());
    ASSERT_EQ(CFArrayGetCount(trays), 2);
    auto tray1 = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(trays, 1));
    EXPECT_EQ(Text(AQVString(static_cast<CFStringRef>(get(tray1, "name")))), "lower");
    auto list = static_cast<CFArrayRef>(get(d, "list"));
    ASSERT_EQ(CFArrayGetCount(list), 3);
    EXPECT_EQ(CFGetTypeID(CFArrayGetValueAtIndex(list, 2)), CFDictionaryGetTypeID());
    auto group = static_cast<CFDictionaryRef>(get(d, "group"));
    // Core Foundation has a single false object, so comparing pointers is enough.
    EXPECT_EQ(get(group, "on"), kCFBooleanFalse);
    EXPECT_EQ(get(group, "raw"), nullptr);  // data values are not copied
    EXPECT_EQ(get(d, "hidden"), nullptr);
}

}  // namespace
