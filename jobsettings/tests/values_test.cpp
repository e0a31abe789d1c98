/*
 * Builds setting values through SettingValueFactory in the ways it offers (decoder tree, coded
 * dictionary, attribute dictionary, clone, typed creator, text form) and compares what the getters
 * then answer. Two tables carry much of the data: one describes a full value per class, the other
 * gives a single key and its value per row. Adopt wraps a pointer from the factory in an Owned,
 * and the checks read through that. Trees and coded dictionaries hold paper lengths in units of
 * 0.03 points, while rect attributes hold points with the edges in the order top, left, bottom,
 * right. No state passes between tests, so each builds its own values and settings.
 */
#include "storage/ADictionaryValueCoder.h"
#include "storage/ADictionaryValueDecoder.h"
#include <jobsettings/AColorSyncProfile.h>
#include <jobsettings/APaperSize.h>
#include <jobsettings/APaperSource.h>
#include "values/APaperType.h"
#include <jobsettings/ASettingValue.h>
#include <jobsettings/SettingValueFactory.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <trvutils/ADictionary.h>

#include "FakeSetting.h"
#include "TreeDecoder.h"
#include "ValueChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace trv = com_trv_cups_disc_printer_util_1_0_0;
using namespace test_support;
using trv::ADictionary;
using trv::AQVString;
using trv::ISettingValue;
using trv::SettingValueFactory;

namespace {

// The coded form of a value as a dictionary.
ADictionary Coded(ISettingValue const* value)
{
    // CopyCFRepresentation hands over a reference under the Core Foundation Copy rule, and cf
    // gives it up when the function returns. The ADictionary is therefore built while cf still
    // holds the dictionary.
    TRVCFOwner<CFDictionaryRef> cf(value->CopyCFRepresentation());
    return ADictionary(cf.get());
}

// Reads one integer from a coded dictionary. A nested entry is addressed by its group and leaf
// names joined with a space, as in "margin-information Left-Margin".
long long CodedInt(ADictionary const& coded, char const* key)
{
    // The result of GetData is not looked at, so the start value is one that no row expects; a key
    // that is missing then shows up as a mismatch instead of passing as 0.
    int n = -999;
    coded.GetData(AQVString(key), &n);
    return n;
}

// One value of one class, described as the tree a decoder would walk, together with the checks
// that must hold for it in each form it is converted to.
struct RoundTripCase {
    char const* className;
    // The name of the root node becomes the code name of the value, and the round-trip test
    // compares the two.
    Node node;
    // Position handed to the TreeDecoder next to the node. Classes that keep it answer it as
    // XMLOrder, except the color profile, which uses its profile ID.
    int ordinal;
    // Runs on the value decoded from the tree, on the one read back from the coded form and, where
    // the flag below allows, on the one rebuilt from attributes. It may therefore only test what
    // survives all of these steps.
    std::function<void(ISettingValue const*)> check;
    // Whether the attributes the value writes build it again. A boolean's
    // class key is ignored next to its names; a paper source writes its rects
    // as edges its setters do not take; a paper type writes no margin
    // limitation. Their setters are pinned key by key below.
    bool rebuiltFromWrittenAttributes = true;
};

// The position of a row matters: the test of device units takes the paper size as element 6. A row
// added above it shifts that index, which the class name assertion there then reports.
std::vector<RoundTripCase> RoundTripCases()
{
    return {
        {"ABooleanValue", Branch("on", {Leaf("value", "true")}), 0,
         [](ISettingValue const* v) {
             EXPECT_EQ(Text(v->GetCodeName()), "on");
             // The tree has no user name, so "On" comes from the class itself.
             EXPECT_EQ(Text(v->GetUserName()), "On");
             EXPECT_TRUE(BoolAttr(v, "BoolValue"));
         },
         false},
        {"AIntegerValue", Branch("i3", {Leaf("value", "3"), Leaf("ID", "dev3"), Leaf("user-name", "Three")}), 0,
         [](ISettingValue const* v) {
             // An explicit user-name leaf wins over the text the class would derive from the
             // number, which would be "3".
             EXPECT_EQ(Text(v->GetUserName()), "Three");
             EXPECT_EQ(IntAttr(v, "IntValue"), 3);
             EXPECT_EQ(StrAttr(v, "DeviceID"), "dev3");
         }},
        {"AStringValue", Node{"photo", "Photo Paper", {}}, 0,
         [](ISettingValue const* v) {
             EXPECT_EQ(Text(v->GetCodeName()), "photo");
             // The text of the node itself, not a "value" leaf, supplies the string, and the same
             // text serves as the user name while the code name stays "photo".
             EXPECT_EQ(StrAttr(v, "StrValue"), "Photo Paper");
             EXPECT_EQ(Text(v->GetUserName()), "Photo Paper");
         }},
        {"AResolutionValue", Branch("high", {Leaf("horizontal-res", "1440"), Leaf("vertical-res", "720")}), 0,
         [](ISettingValue const* v) {
             EXPECT_EQ(DoubleAttr(v, "ResolutionValueH"), 1440);
             EXPECT_EQ(DoubleAttr(v, "ResolutionValueV"), 720);
             // Derived from the two resolutions as horizontal x vertical, since the tree gives no
             // user name.
             EXPECT_EQ(Text(v->GetUserName()), "1440x720");
         }},
        {"AOrdinalValue", Branch("tray", {}), 4,
         [](ISettingValue const* v) {
             EXPECT_EQ(IntAttr(v, "XMLOrder"), 4);
             // With neither a user name nor a value to derive one from, the code name is shown.
             EXPECT_EQ(Text(v->GetUserName()), "tray");
         }},
        {"AColorSyncProfile",
         Branch("disc-profile",
                {Leaf("Profile-ID", "170"), Leaf("Profile-Name", "Disc Gloss"),
                 Leaf("Profile-URL", "$root$/Profiles/disc.icc")}),
         9,
         [](ISettingValue const* v) {
             EXPECT_EQ(Text(v->GetUserName()), "Disc Gloss");
             EXPECT_EQ(IntAttr(v, "ID"), 170);
             EXPECT_EQ(IntAttr(v, "XMLOrder"), 170);  // the ordinal follows the profile ID
             // The $root$ prefix in the leaf is replaced by /Library/Printers/Disc, so the
             // attribute holds a full path.
             EXPECT_EQ(StrAttr(v, "URL"), "/Library/Printers/Disc/Profiles/disc.icc");
             // No leaf gives the qualifier; it is computed from the profile ID 170.
             EXPECT_EQ(StrAttr(v, "Qualifier"), "zy0");
             // The ID is left out of the text form here because it came in as Profile-ID. Only an
             // ID set as OriginalID is appended after a plus.
             EXPECT_EQ(Text(v->GetStringRepresentation()), "disc-profile");
         }},
        {"APaperSize",
         Branch("cd120",
                {Leaf("Size-Name", "CD 120 mm"), Leaf("PPD-Name", "CD120"), Leaf("Category", "disc"),
                 Branch("margin-information",
                        {Leaf("Left-Margin", "100"), Leaf("Right-Margin", "100"), Leaf("Top-Margin", "200"),
                         Leaf("Bottom-Margin", "200")}),
                 Branch("size-information", {Leaf("Physical-Width", "20400"), Leaf("Physical-Length", "26400")}),
                 Leaf("Full-Bleed", "true"), Leaf("Banner", "false")}),
         2,
         [](ISettingValue const* v) {
             EXPECT_EQ(Text(v->GetUserName()), "CD 120 mm");
             EXPECT_EQ(StrAttr(v, "PPD-name"), "CD120");
             EXPECT_EQ(StrAttr(v, "PaperSizeCategory"), "disc");
             // Worked in points at 0.03 per unit: the sheet is 26400 x 0.03 = 792 long and 20400 x
             // 0.03 = 612 wide. Taking off the top and bottom margins of 6 each leaves 780, and
             // taking off the left and right margins of 3 each leaves 606. The printable area
             // starts at the origin.
             EXPECT_EQ(RectAttr(v, "PageRect"), (PMRect{0, 0, 780, 606}));
             // The sheet is placed relative to the printable area, so its top and left edges are
             // negative: -6 and -3. Its bottom is 780 + 6 = 786 and its right is 606 + 3 = 609.
             EXPECT_EQ(RectAttr(v, "PaperRect"), (PMRect{-6, -3, 786, 609}));
             EXPECT_EQ(RectAttr(v, "PaperMargins"), (PMRect{6, 3, 6, 3}));
             EXPECT_TRUE(BoolAttr(v, "FullBleed"));
             EXPECT_FALSE(BoolAttr(v, "Banner"));
             // Unlike the color profile, a paper size keeps the ordinal the decoder gave it.
             EXPECT_EQ(IntAttr(v, "XMLOrder"), 2);
         }},
        {"APaperSource",
         Branch("disc-tray",
                {Leaf("user-name", "Disc Tray"),
                 Branch("allowed-media-sizes", {Leaf("item", "cd120"), Leaf("item", "cd80")}),
                 Branch("disallowed-media-types", {Leaf("item", "plain")}),
                 Branch("custom-paper-info",
                        {Branch("minimum", {Leaf("Physical-Length", "2400"), Leaf("Physical-Width", "2400")}),
                         Branch("maximum", {Leaf("Physical-Length", "4800"), Leaf("Physical-Width", "4810")}),
                         Branch("margin-information",
                                {Leaf("Top-Margin", "30"), Leaf("Left-Margin", "11"), Leaf("Bottom-Margin", "15"),
                                 Leaf("Right-Margin", "22")})}),
                 Branch("margin-information",
                        {Leaf("Top-Margin", "60"), Leaf("Left-Margin", "44"), Leaf("Bottom-Margin", "88"),
                         Leaf("Right-Margin", "120")}),
                 Leaf("media-sizes-validation-ignore", "true"), Leaf("media-size-alert-title", "Wrong size"),
                 Leaf("ID", "tray1")}),
         1,
         [](ISettingValue const* v) {
             auto const* source = dynamic_cast<trv::APaperSource const*>(v);
             // Inside a lambda a failed ASSERT leaves only the lambda, so it guards the pointer
             // uses below while the calling test carries on.
             ASSERT_NE(source, nullptr);
             EXPECT_EQ(Text(v->GetUserName()), "Disc Tray");
             EXPECT_EQ(source->GetAllowedSizes().size(), 2u);
             EXPECT_EQ(Text(source->GetDisallowedTypes().at(0)), "plain");
             // The rect is used as a range here: top and left hold the minimum length and width,
             // bottom and right the maximum length and width. 2400 units give 72 points and 4800
             // give 144; the maximum width of 4810 differs from the length so that swapping the
             // two maxima would be noticed.
             EXPECT_EQ(RectAttr(v, "SupportedSizes"), (PMRect{72, 72, 144, 4810 * 0.03}));
             // The four margins are all different and the leaves are not listed in rect order, so
             // a value stored in the wrong edge makes the comparison fail.
             EXPECT_EQ(RectAttr(v, "SupportedMargins"), (PMRect{30 * 0.03, 11 * 0.03, 15 * 0.03, 22 * 0.03}));
             EXPECT_EQ(RectAttr(v, "PaperMargins"), (PMRect{60 * 0.03, 44 * 0.03, 88 * 0.03, 120 * 0.03}));
             EXPECT_TRUE(BoolAttr(v, "ValidationIgnore"));
             // No leaf sets this. It follows from the supported sizes being other than zero.
             EXPECT_TRUE(BoolAttr(v, "SupportCustomSizes"));
             EXPECT_EQ(StrAttr(v, "MediaSizeAlertTitle"), "Wrong size");
             EXPECT_EQ(StrAttr(v, "DeviceID"), "tray1");
         },
         false},
        {"APaperType",
         Branch("glossy",
                {Branch("data",
                        {Leaf("Media-Name", "Glossy Disc"), Leaf("Automatic-Duplex", "false"),
                         Leaf("Black-Ink", "true"), Leaf("Paper-Category", "photo"), Leaf("Vendor", "acme"),
                         Leaf("ID", "g1"), Leaf("GlossEnhancer", "2"),
                         Branch("margin-limitation", {Leaf("Left-Margin", "30"), Leaf("Top-Margin", "313")})})}),
         5,
         [](ISettingValue const* v) {
             // The descriptive leaves of a paper type sit one level down, in the "data" branch, so
             // the decoder has to enter that branch to find the name.
             EXPECT_EQ(Text(v->GetUserName()), "Glossy Disc");
             EXPECT_TRUE(BoolAttr(v, "BlackInk"));
             EXPECT_FALSE(BoolAttr(v, "AutoDuplex"));
             EXPECT_EQ(StrAttr(v, "Category"), "photo");
             EXPECT_EQ(StrAttr(v, "Vendor"), "acme");
             EXPECT_EQ(StrAttr(v, "DeviceID"), "g1");
             EXPECT_EQ(IntAttr(v, "GlossEnhancer"), 2);
             // Only left and top are given in the tree. The missing sides stay 0, and top comes
             // first in the rect although it is the second leaf.
             EXPECT_EQ(RectAttr(v, "MarginLimitaion"), (PMRect{313 * 0.03, 30 * 0.03, 0, 0}));
         },
         false},
    };
}

}  // namespace

// Takes each row through tree, value, coded dictionary and value again, then through attributes
// where the row permits it. Equality and hash only look at the code name, so the row's own check
// is what proves that the typed fields survived.
TEST(SettingValueClasses, RoundTripThroughAttributeAndCodedForms)
{
    for (RoundTripCase const& c : RoundTripCases()) {
        SCOPED_TRACE(c.className);
        // Gets the row's node and ordinal. The decoder is a local of the loop body, so it outlives
        // the factory call that reads from it.
        TreeDecoder const decoder(c.node, c.ordinal);
        Owned const fromTree = Adopt(SettingValueFactory::CreateFromDecoder(AQVString(c.className), &decoder));
        // An ASSERT in the test body ends the whole test, not just this row, so the rows after a
        // failing one are not tried. The class name in the trace tells which row stopped it.
        ASSERT_TRUE(fromTree);
        EXPECT_EQ(Text(fromTree->GetClassName()), c.className);
        EXPECT_EQ(Text(fromTree->GetCodeName()), c.node.name);
        c.check(fromTree.Get());

        TRVCFOwner<CFDictionaryRef> const coded(fromTree->CopyCFRepresentation());
        Owned const back = Adopt(SettingValueFactory::CreateFromCFRepresentation(AQVString(c.className), coded.get()));
        ASSERT_TRUE(back);
        c.check(back.Get());
        EXPECT_TRUE(back->IsEqual(fromTree.Get()));
        EXPECT_EQ(back->GetHash(), fromTree->GetHash());
        TRVCFOwner<CFDictionaryRef> const again(back->CopyCFRepresentation());
        // Encoding the decoded value must give the same dictionary content again. CFEqual compares
        // the entries, not the pointers, so a field dropped or altered on the way back in shows up
        // here even if the row's check does not read it.
        EXPECT_TRUE(CFEqual(coded.get(), again.get()));

        // What the value writes as attributes goes through the class's typed
        // setters and builds the same value, which writes the same again.
        if (!c.rebuiltFromWrittenAttributes) {
            continue;
        }
        ADictionary attributes;
        // The dictionary starts empty, so what it holds afterwards is just what the value chose to
        // write, the code name among it.
        fromTree->WriteAttributes(attributes);
        Owned const rebuilt = Adopt(SettingValueFactory::CreateWithAttributes(AQVString(c.className), attributes));
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(Text(rebuilt->GetClassName()), c.className);
        c.check(rebuilt.Get());
        EXPECT_TRUE(rebuilt->IsEqual(fromTree.Get()));
        ADictionary rewritten;
        rebuilt->WriteAttributes(rewritten);
        EXPECT_TRUE(rewritten == attributes);
    }
}

namespace {

using AttributeValue = std::variant<char const*, bool, long long, double, PMRect>;

// One key a class's typed setter takes and what its getter then answers.
struct SetterCase {
    // Each row is applied to a new value that has only a code name, so rows do not influence each
    // other and their order is free.
    char const* className;
    char const* key;
    // The literal's type picks the variant alternative and with it the setter under test: 42LL
    // goes to the integer setter and 1440.0 to the double setter. Writing 1440 without the
    // fraction would not select the double.
    AttributeValue value;
    // Read back under another key as a rect (the edges of a paper size).
    char const* rectKey = nullptr;
    // Only read when rectKey is set. It then holds the whole rect expected after a single edge was
    // written.
    PMRect rect{};
};

// ABooleanValue has no row, because the values here are created with a code name and a boolean
// ignores its BoolValue key in a dictionary that has one.
std::vector<SetterCase> SetterCases()
{
    // For the single edges of a paper size the other three edges are expected to stay 0:
    // PageRectTop set to 7.5 must read back as PageRect {7.5, 0, 0, 0}. Using a different edge in
    // each row shows which slot of the rect it lands in.
    return {
        {"AIntegerValue", "IntValue", 42LL},
        {"AIntegerValue", "DeviceID", "dev-7"},
        {"AStringValue", "StrValue", "Glossy"},
        {"AResolutionValue", "ResolutionValueH", 1440.0},
        {"AResolutionValue", "ResolutionValueV", 360.0},
        {"AOrdinalValue", "XMLOrder", 12LL},
        {"AColorSyncProfile", "URL", "/Library/Printers/Disc/Profiles/a.icc"},
        {"AColorSyncProfile", "OriginalURL", "/Library/Printers/Disc/Profiles/b.icc"},
        {"AColorSyncProfile", "ID", 170LL},
        {"AColorSyncProfile", "OriginalID", 171LL},
        {"AColorSyncProfile", "XMLOrder", 3LL},
        {"APaperSize", "PPD-name", "CD120"},
        {"APaperSize", "Alt-name", "Disc"},
        {"APaperSize", "PaperSizeCategory", "disc"},
        {"APaperSize", "Autoduplex", true},
        {"APaperSize", "Banner", true},
        {"APaperSize", "FullBleed", true},
        {"APaperSize", "IsEdgeToEdge", true},
        {"APaperSize", "PageRect", PMRect{1, 2, 3, 4}},
        {"APaperSize", "PaperRect", PMRect{-1, -2, 5, 6}},
        {"APaperSize", "PageRectTop", 7.5, "PageRect", PMRect{7.5, 0, 0, 0}},
        {"APaperSize", "PageRectLeft", 7.5, "PageRect", PMRect{0, 7.5, 0, 0}},
        {"APaperSize", "PageRectBottom", 7.5, "PageRect", PMRect{0, 0, 7.5, 0}},
        {"APaperSize", "PageRectRight", 7.5, "PageRect", PMRect{0, 0, 0, 7.5}},
        {"APaperSize", "PaperRectTop", -3.0, "PaperRect", PMRect{-3, 0, 0, 0}},
        {"APaperSize", "PaperRectLeft", -3.0, "PaperRect", PMRect{0, -3, 0, 0}},
        {"APaperSize", "PaperRectBottom", 800.0, "PaperRect", PMRect{0, 0, 800, 0}},
        {"APaperSize", "PaperRectRight", 610.0, "PaperRect", PMRect{0, 0, 0, 610}},
        {"APaperSize", "XMLOrder", 5LL},
        {"APaperSource", "DeviceID", "tray2"},
        {"APaperSource", "SupportedSizes", PMRect{72, 72, 144, 144}},
        {"APaperSource", "SupportedMargins", PMRect{1, 2, 3, 4}},
        {"APaperSource", "PaperMargins", PMRect{5, 6, 7, 8}},
        {"APaperSource", "XMLOrder", 6LL},
        {"APaperType", "DeviceID", "g2"},
        {"APaperType", "Category", "photo"},
        {"APaperType", "Vendor", "acme"},
        {"APaperType", "DummyMediaName", "Dummy"},
        {"APaperType", "OriginalMediaName", "Original"},
        {"APaperType", "IsCustom", true},
        {"APaperType", "AutoDuplex", true},
        {"APaperType", "BlackInk", true},
        {"APaperType", "GlossEnhancer", 2LL},
        {"APaperType", "MarginLimitaion", PMRect{9, 1, 0, 0}},
        {"APaperType", "XMLOrder", 7LL},
    };
}

// Sets one attribute through the typed setter its type selects.
bool SetAttribute(trv::ASettingValue& value, AQVString const& key, AttributeValue const& attribute)
{
    // The case numbers are positions in AttributeValue, so reordering its alternatives means
    // changing this switch and the two below as well. An alternative added at the end would reach
    // the default branch, where std::get<PMRect> throws std::bad_variant_access.
    switch (attribute.index()) {
    case 0:
        return value.SetStringAttribute(key, AQVString(std::get<char const*>(attribute)));
    case 1:
        return value.SetBoolAttribute(key, std::get<bool>(attribute));
    case 2:
        return value.SetIntegerAttribute(key, std::get<long long>(attribute));
    case 3:
        return value.SetDoubleAttribute(key, std::get<double>(attribute));
    default:
        return value.SetRectAttribute(key, std::get<PMRect>(attribute));
    }
}

// The same attribute as it travels in an attribute dictionary (rects do not).
bool PutAttribute(ADictionary& attributes, AQVString const& key, AttributeValue const& attribute)
{
    // Writes under the same key the typed setter uses. The return value says whether the attribute
    // could be written at all, so the caller knows when there is no dictionary form to test.
    switch (attribute.index()) {
    case 0:
        attributes.SetData(key, AQVString(std::get<char const*>(attribute)));
        return true;
    case 1:
        attributes.SetData(key, std::get<bool>(attribute));
        return true;
    case 2:
        // The rows hold small numbers, 171 at most, so narrowing to int loses nothing. Integer
        // attributes are read from a dictionary as 32 bits in any case.
        attributes.SetData(key, static_cast<int>(std::get<long long>(attribute)));
        return true;
    case 3:
        attributes.SetData(key, std::get<double>(attribute));
        return true;
    default:
        // Nothing was written. The caller must stop here, because a value built from this
        // dictionary would lack the attribute.
        return false;
    }
}

void ExpectAttribute(ISettingValue const* value, SetterCase const& c)
{
    // A single edge is checked through the rect it belongs to, which also proves that the
    // neighbouring edges were not touched.
    if (c.rectKey != nullptr) {
        EXPECT_EQ(RectAttr(value, c.rectKey), c.rect);
        return;
    }
    // Reads with the getter that matches the stored type, mirroring the switch in SetAttribute.
    switch (c.value.index()) {
    case 0:
        EXPECT_EQ(StrAttr(value, c.key), std::get<char const*>(c.value));
        break;
    case 1:
        EXPECT_EQ(BoolAttr(value, c.key), std::get<bool>(c.value));
        break;
    case 2:
        EXPECT_EQ(IntAttr(value, c.key), std::get<long long>(c.value));
        break;
    case 3:
        EXPECT_EQ(DoubleAttr(value, c.key), std::get<double>(c.value));
        break;
    default:
        EXPECT_EQ(RectAttr(value, c.key), std::get<PMRect>(c.value));
        break;
    }
}

}  // namespace

// Sends each row by up to three routes: the typed setter on an existing value, creation from a
// dictionary, and a clone with changes. Rect rows only take the first one.
TEST(SettingValueClasses, EveryTypedSetterKeepsWhatItIsGiven)
{
    for (SetterCase const& c : SetterCases()) {
        SCOPED_TRACE(std::string(c.className) + " " + c.key);
        // Holds nothing but the code name, and serves as the base for the value set directly, for
        // the dictionary and for the value to be cloned.
        ADictionary named;
        named.SetData(AQVString("CodeName"), AQVString("v"));
        AQVString const key(c.key);

        // Through the typed setter itself.
        Owned const direct = Adopt(SettingValueFactory::CreateWithAttributes(AQVString(c.className), named));
        ASSERT_TRUE(direct);
        // The factory answers the ISettingValue interface, while SetAttribute needs ASettingValue
        // for the typed setters. The pointer is only borrowed, so direct has to stay alive while
        // settable is in use.
        auto* settable = dynamic_cast<trv::ASettingValue*>(direct.Get());
        ASSERT_NE(settable, nullptr);
        // The setter must also report that it knows the key. A key the class does not take would
        // otherwise only be noticed in the read below.
        EXPECT_TRUE(SetAttribute(*settable, key, c.value));
        ExpectAttribute(direct.Get(), c);

        // Through an attribute dictionary, as values are built and cloned.
        ADictionary attributes = named;
        if (!PutAttribute(attributes, key, c.value)) {
            continue;
        }
        Owned const built = Adopt(SettingValueFactory::CreateWithAttributes(AQVString(c.className), attributes));
        ASSERT_TRUE(built);
        // Setting the class's own key must not disturb the name given in the same dictionary.
        EXPECT_EQ(Text(built->GetCodeName()), "v");
        ExpectAttribute(built.Get(), c);
        // One key is listed and the count passed below is 1; the two have to agree because the
        // array is handed over as a pointer.
        AQVString const keys[] = {key};
        // Has the name but not the attribute under test, so if the clone answers the value it can
        // only have come from the dictionary of changes.
        Owned const plain = Adopt(SettingValueFactory::CreateWithAttributes(AQVString(c.className), named));
        Owned const clone = Adopt(plain->CloneWithAttributes(attributes, keys, 1));
        ASSERT_TRUE(clone);
        ExpectAttribute(clone.Get(), c);
    }
}

// Pins the numbers stored in the coded form. The round-trip test would not notice a change of unit
// if encoding and decoding changed together.
TEST(SettingValueClasses, PaperSizeCodesLengthsInDeviceUnits)
{
    // Copied, not bound by reference: at returns a reference into a temporary vector that is gone
    // after this statement.
    RoundTripCase const c = RoundTripCases().at(6);
    ASSERT_STREQ(c.className, "APaperSize");
    TreeDecoder const decoder(c.node, c.ordinal);
    Owned const size = Adopt(SettingValueFactory::CreateFromDecoder(AQVString(c.className), &decoder));
    ASSERT_TRUE(size);
    ADictionary const coded = Coded(size.Get());
    struct {
        char const* key;
        // The same counts as in the tree. The value keeps points in memory, so 20400 becomes 612
        // points on the way in and has to come out as 20400 again, without an error from the
        // factor 0.03.
        long long units;
    } const rows[] = {{"margin-information Left-Margin", 100},    {"margin-information Right-Margin", 100},
                      {"margin-information Top-Margin", 200},     {"margin-information Bottom-Margin", 200},
                      {"size-information Physical-Width", 20400}, {"size-information Physical-Length", 26400}};
    for (auto const& row : rows) {
        EXPECT_EQ(CodedInt(coded, row.key), row.units) << row.key;
    }
    // The tree's key for the name is not a key of the coded form. The name itself still travels,
    // as the round-trip test reads "CD 120 mm" back.
    EXPECT_FALSE(coded.ContainsKey(AQVString("Size-Name")));
}

// Values created from a plain C++ value get no names from the caller, so both the code name and
// the user name have to be worked out from the content.
TEST(SettingValueClasses, TypedValuesNameThemselves)
{
    struct Row {
        char const* what;
        // A new reference from the factory, wrapped by Adopt when the loop reaches the row.
        ISettingValue* value;
        char const* codeName;
        char const* userName;
    };
    // Numbers get the prefix "i" in the code name but not in the user name. An integer is cut to
    // its low 32 bits first, so 0x100000007 gives "i7". Resolutions are truncated for the names,
    // not rounded: 299.9 x 72.5 gives "i299x72". Booleans use "true" and "false" as code names but
    // "On" and "Off" as user names.
    Row const rows[] = {
        {"true", SettingValueFactory::CreateBoolean(true), "true", "On"},
        {"false", SettingValueFactory::CreateBoolean(false), "false", "Off"},
        {"7", SettingValueFactory::CreateInteger(7), "i7", "7"},
        {"-3", SettingValueFactory::CreateInteger(-3), "i-3", "-3"},
        {"above 32 bits", SettingValueFactory::CreateInteger(0x100000007LL), "i7", "7"},
        {"600x300", SettingValueFactory::CreateResolution(PMResolution{600, 300}), "i600x300", "600x300"},
        {"fractional dpi", SettingValueFactory::CreateResolution(PMResolution{299.9, 72.5}), "i299x72", "299x72"},
        {"text", SettingValueFactory::CreateString(AQVString("Glossy")), "Glossy", "Glossy"},
    };
    for (Row const& row : rows) {
        Owned const value = Adopt(row.value);
        ASSERT_TRUE(value) << row.what;
        EXPECT_EQ(Text(value->GetCodeName()), row.codeName) << row.what;
        EXPECT_EQ(Text(value->GetUserName()), row.userName) << row.what;
        // A derived user name is not stored, and comes back when read.
        ADictionary const coded = Coded(value.Get());
        EXPECT_FALSE(coded.ContainsKey(AQVString("user-name"))) << row.what;
        // Decodes from the dictionary it is given by address, so coded has to outlive it.
        trv::ADictionaryValueDecoder const decoder(&coded);
        Owned const back = Adopt(SettingValueFactory::CreateFromDecoder(value->GetClassName(), &decoder));
        ASSERT_TRUE(back) << row.what;
        // With no user name in the dictionary, this can only match if the decoded value derives
        // the name by the same rule as the created one.
        EXPECT_EQ(Text(back->GetUserName()), row.userName) << row.what;
    }
    Owned const text = Adopt(SettingValueFactory::CreateString(AQVString("Glossy")));
    AQVString value;
    EXPECT_TRUE(text->GetStringValue(value));
    EXPECT_EQ(Text(value), "Glossy");
}

// The code name is the identity of a value. Without one there is nothing to hash or to clone from,
// and both calls have a defined answer for that case.
TEST(SettingValueBase, EmptyCodeNameHashesToZeroAndDoesNotClone)
{
    // Create takes only the class name, so the value starts with an empty code name.
    Owned const plain = Adopt(SettingValueFactory::Create(AQVString("ASettingValue")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetHash(), 0u);
    // Cloning a nameless value gives null, so a caller has to check the result of Clone before
    // using it.
    EXPECT_EQ(plain->Clone(), nullptr);

    ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString("matte"));
    attributes.SetData(AQVString("UserName"), AQVString("Matte"));
    attributes.SetData(AQVString("Unknown"), AQVString("ignored"));
    Owned const named = Adopt(SettingValueFactory::CreateWithAttributes(AQVString("ASettingValue"), attributes));
    // The hash is that of the code name string alone. Values with equal code names therefore hash
    // alike, which goes together with IsEqual comparing code names.
    EXPECT_EQ(named->GetHash(), static_cast<std::uint64_t>(CFHash(AQVString("matte").GetCFString())));
    EXPECT_EQ(Text(named->GetUserName()), "Matte");
    Owned const clone = Adopt(named->Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(Text(clone->GetCodeName()), "matte");
    EXPECT_EQ(Text(clone->GetUserName()), "Matte");
    AQVString unknown;
    // The unknown key was accepted without an error when the value was built, but it was not kept
    // and so is not found in the clone either.
    EXPECT_FALSE(clone->GetStringAttribute(AQVString("Unknown"), unknown));
}

TEST(SettingValueBase, EqualityAndOrderByCodeName)
{
    // A string value takes its text as code name, which gives it the same code name as the boolean
    // below.
    Owned const a = Adopt(SettingValueFactory::CreateString(AQVString("true")));
    Owned const t = Adopt(SettingValueFactory::CreateBoolean(true));
    Owned const f = Adopt(SettingValueFactory::CreateBoolean(false));
    Owned const seven = Adopt(SettingValueFactory::CreateInteger(7));
    EXPECT_TRUE(a->IsEqual(t.Get()));  // different classes, same code name
    // Null is a permitted argument to both comparisons and the answer is false in each case.
    EXPECT_FALSE(a->IsEqual(nullptr));
    EXPECT_FALSE(a->IsLessThan(nullptr));

    ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString("a"));
    Owned const baseA = Adopt(SettingValueFactory::CreateWithAttributes(AQVString("ASettingValue"), attributes));
    // Changes the dictionary that baseA was built from. The comparison below depends on baseA
    // still being called "a".
    attributes.SetData(AQVString("CodeName"), AQVString("b"));
    Owned const baseB = Adopt(SettingValueFactory::CreateWithAttributes(AQVString("ASettingValue"), attributes));
    EXPECT_TRUE(baseA->IsLessThan(baseB.Get()));
    EXPECT_FALSE(baseB->IsLessThan(baseA.Get()));

    // Classes that order by their typed field do not order other classes.
    EXPECT_TRUE(f->IsLessThan(t.Get()));
    EXPECT_FALSE(t->IsLessThan(f.Get()));
    // Neither value orders before the other, so a boolean and an integer count as equivalent when
    // sorted although IsEqual tells them apart by code name.
    EXPECT_FALSE(t->IsLessThan(seven.Get()));
    EXPECT_FALSE(seven->IsLessThan(t.Get()));
}

TEST(SettingValueBase, AttributeDictionaries)
{
    ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString("wide"));
    attributes.SetData(AQVString("UserName"), AQVString("Wide"));
    // The low 32 bits of 0x100000005 are 5, the value expected below.
    attributes.SetData(AQVString("IntValue"), 0x100000005LL);  // read as 32 bits
    attributes.SetData(AQVString("NoSuchKey"), 3.5);
    Owned const value = Adopt(SettingValueFactory::CreateWithAttributes(AQVString("AIntegerValue"), attributes));
    EXPECT_EQ(Text(value->GetCodeName()), "wide");
    EXPECT_EQ(Text(value->GetUserName()), "Wide");
    EXPECT_EQ(IntAttr(value.Get(), "IntValue"), 5);

    // A boolean's class key is ignored next to a name.
    ADictionary named;
    named.SetData(AQVString("CodeName"), AQVString("yes"));
    named.SetData(AQVString("BoolValue"), true);
    Owned const flag = Adopt(SettingValueFactory::CreateWithAttributes(AQVString("ABooleanValue"), named));
    // The dictionary says true, yet the value is false: once CodeName is present, BoolValue is not
    // applied.
    EXPECT_FALSE(BoolAttr(flag.Get(), "BoolValue"));

    // WriteAttributes gives back what builds the same value.
    Owned const resolution = Adopt(SettingValueFactory::CreateResolution(PMResolution{720, 360}));
    ADictionary written;
    resolution->WriteAttributes(written);
    Owned const rebuilt = Adopt(SettingValueFactory::CreateWithAttributes(AQVString("AResolutionValue"), written));
    // The code name was derived at creation. It is written out like the other attributes, so the
    // rebuilt value carries the same name.
    EXPECT_EQ(Text(rebuilt->GetCodeName()), "i720x360");
    EXPECT_EQ(DoubleAttr(rebuilt.Get(), "ResolutionValueV"), 360);

    // Only the listed keys that are present are applied to a clone.
    ADictionary changes;
    changes.SetData(AQVString("UserName"), AQVString("Renamed"));
    changes.SetData(AQVString("CodeName"), AQVString("other"));
    // Two ways for a change to be skipped: CodeName is in the dictionary but not listed here, and
    // Missing is listed but not in the dictionary. Only UserName meets both conditions.
    AQVString const keys[] = {AQVString("UserName"), AQVString("Missing")};
    Owned const clone = Adopt(value->CloneWithAttributes(changes, keys, 2));
    ASSERT_TRUE(clone);
    // The clone starts from value, so its name and its integer of 5 stay as they were.
    EXPECT_EQ(Text(clone->GetCodeName()), "wide");
    EXPECT_EQ(Text(clone->GetUserName()), "Renamed");
    EXPECT_EQ(IntAttr(clone.Get(), "IntValue"), 5);
}

// A user name found in the coded form is kept and written out again; a derived one is not. A value
// therefore has to remember which kind it has.
TEST(SettingValueBase, DecodingWithoutUserNameDerivesIt)
{
    ADictionary coded;
    coded.SetData(AQVString("code-name"), AQVString("draft"));
    trv::ADictionaryValueDecoder const decoder(&coded);
    Owned const value = Adopt(SettingValueFactory::CreateFromDecoder(AQVString("ASettingValue"), &decoder));
    ASSERT_TRUE(value);
    EXPECT_EQ(Text(value->GetUserName()), "draft");
    EXPECT_FALSE(Coded(value.Get()).ContainsKey(AQVString("user-name")));

    // Added after the decoder was made. The second decode is expected to see it, so the decoder
    // must read the dictionary as it is at the time of the call.
    coded.SetData(AQVString("user-name"), AQVString("Draft"));
    Owned const named = Adopt(SettingValueFactory::CreateFromDecoder(AQVString("ASettingValue"), &decoder));
    EXPECT_TRUE(Coded(named.Get()).ContainsKey(AQVString("user-name")));
}

// The cut is at the first plus: "a+b+c" gives "a", a text without a plus is returned whole, and a
// leading plus leaves an empty name.
TEST(SettingValueBase, ParseCodeNameTakesTextBeforeFirstPlus)
{
    Owned const value = Adopt(SettingValueFactory::Create(AQVString("ASettingValue")));
    // The cast gives access to ParseCodeName, which is called on ASettingValue here. The value's
    // own empty code name plays no part in the result.
    auto* base = dynamic_cast<trv::ASettingValue*>(value.Get());
    ASSERT_NE(base, nullptr);
    struct {
        char const* text;
        char const* name;
    } const rows[] = {{"a+b+c", "a"}, {"abc", "abc"}, {"+abc", ""}, {"", ""}};
    for (auto const& row : rows) {
        EXPECT_EQ(Text(base->ParseCodeName(AQVString(row.text))), row.name) << row.text;
    }
}

namespace {

// A setting of `valueClass` offering the given values.
struct TextFormCase {
    char const* what;
    char const* valueClass;
    // Must not be empty in this table, because a setting without values ignores the text and
    // copies its effective value instead.
    std::vector<ISettingValue*> offered;  // references taken over by the setting
    char const* text;
    // Whether a value that is not offered may be made from the text. Custom paper sizes do not
    // follow it alone: the setting has to offer a matching custom entry too.
    bool allowCustom;
    char const* codeName;  // null: no value is made
    std::function<void(ISettingValue const*)> check;
};

// Makes a paper size with both names a text can refer to. The code name and the PPD name may
// differ in case, as with "letter" and "Letter", and the text form is matched against the PPD name
// as well. The caller gets the new reference.
ISettingValue* PaperSize(char const* codeName, char const* ppdName)
{
    ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString(codeName));
    attributes.SetData(AQVString("PPD-name"), AQVString(ppdName));
    return SettingValueFactory::CreatePaperSizeWithAttributes(attributes);
}

}  // namespace

// Parses each text against a fresh setting that offers the listed values, and checks whether the
// result is an offered value, a custom one or none.
TEST(SettingValueClasses, TextForms)
{
    auto noCheck = [](ISettingValue const*) {};
    // Case and trailing parts are handled per class. "I7" is lowercased and read as 7, but only
    // with custom values allowed; "seven" gives nothing even then. Resolutions and strings drop
    // what follows a plus, so "I600x300+x" gives i600x300, while a custom paper type keeps its
    // whole text as code name. "custom.100x200" fails although custom values are allowed, because
    // only "letter" is offered, and "CUSTOM-Borderless.1x2" succeeds without that permission
    // because its entry is offered.
    TextFormCase const cases[] = {
        {"boolean text is lowercased",
         "ABooleanValue",
         {SettingValueFactory::CreateBoolean(true), SettingValueFactory::CreateBoolean(false)},
         "TRUE",
         false,
         "true",
         [](ISettingValue const* v) { EXPECT_TRUE(BoolAttr(v, "BoolValue")); }},
        {"integer offered", "AIntegerValue", {SettingValueFactory::CreateInteger(2)}, "i2", false, "i2", noCheck},
        {"custom integer",
         "AIntegerValue",
         {SettingValueFactory::CreateInteger(2)},
         "I7",
         true,
         "i7",
         [](ISettingValue const* v) { EXPECT_EQ(IntAttr(v, "IntValue"), 7); }},
        {"integer not offered",
         "AIntegerValue",
         {SettingValueFactory::CreateInteger(2)},
         "i7",
         false,
         nullptr,
         noCheck},
        {"integer that does not parse",
         "AIntegerValue",
         {SettingValueFactory::CreateInteger(2)},
         "seven",
         true,
         nullptr,
         noCheck},
        {"custom resolution",
         "AResolutionValue",
         {SettingValueFactory::CreateInteger(2)},
         "I600x300+x",
         true,
         "i600x300",
         [](ISettingValue const* v) { EXPECT_EQ(DoubleAttr(v, "ResolutionValueV"), 300); }},
        {"custom string",
         "AStringValue",
         {SettingValueFactory::CreateString(AQVString("a"))},
         "Hello+x",
         true,
         "Hello",
         [](ISettingValue const* v) { EXPECT_EQ(StrAttr(v, "StrValue"), "Hello"); }},
        {"custom paper size",
         "APaperSize",
         {PaperSize("custom", "Custom"), PaperSize("letter", "Letter")},
         "Custom.612x792,Letter",
         true,
         "custom",
         [](ISettingValue const* v) {
             // "612x792" is width by height in points, so 792 lands in the bottom slot and 612 in
             // the right one. A size given this way has no margins, which makes the page and paper
             // rects equal.
             EXPECT_EQ(RectAttr(v, "PageRect"), (PMRect{0, 0, 792, 612}));
             EXPECT_EQ(RectAttr(v, "PaperRect"), (PMRect{0, 0, 792, 612}));
         }},
        {"paper size found by PPD name",
         "APaperSize",
         {PaperSize("custom", "Custom"), PaperSize("letter", "Letter")},
         "Letter",
         false,
         "letter",
         noCheck},
        {"custom size not offered",
         "APaperSize",
         {PaperSize("letter", "Letter")},
         "custom.100x200",
         true,
         nullptr,
         noCheck},
        {"borderless custom",
         "APaperSize",
         {PaperSize("custom-borderless", "")},
         "CUSTOM-Borderless.1x2",
         false,
         "custom-borderless",
         noCheck},
        {"paper type offered", "APaperType", {Named("APaperType", "plain")}, "plain", false, "plain", noCheck},
        {"custom paper type",
         "APaperType",
         {Named("APaperType", "plain")},
         "glossy+dev9+Dummy+Original",
         true,
         "glossy+dev9+Dummy+Original",
         [](ISettingValue const* v) {
             // The text splits at its pluses into code name part, device ID, dummy name and
             // original name. Category and vendor are not in the text; they are fixed values that
             // mark the type as custom.
             EXPECT_TRUE(BoolAttr(v, "IsCustom"));
             EXPECT_EQ(StrAttr(v, "DeviceID"), "dev9");
             EXPECT_EQ(StrAttr(v, "DummyMediaName"), "Dummy");
             EXPECT_EQ(StrAttr(v, "OriginalMediaName"), "Original");
             EXPECT_EQ(StrAttr(v, "Category"), "CustomMedia-category");
             EXPECT_EQ(StrAttr(v, "Vendor"), "custom");
         }},
    };
    for (TextFormCase const& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSetting setting("QVSetting", c.valueClass);
        for (ISettingValue* value : c.offered) {
            ASSERT_NE(value, nullptr);
            // The setting takes over the reference, so the pointers in the table may be used only
            // once and the loop must not release them.
            setting.AddValue(value);
        }
        Owned const value =
            Adopt(SettingValueFactory::CreateFromStringRepresentation(AQVString(c.text), &setting, c.allowCustom));
        // A null code name in the table means that parsing has to fail, which the factory reports
        // by returning null.
        if (c.codeName == nullptr) {
            EXPECT_FALSE(value);
            continue;
        }
        ASSERT_TRUE(value);
        // The class follows the setting, not the values on offer: the custom resolution case
        // offers only an integer and still has to produce an AResolutionValue.
        EXPECT_EQ(Text(value->GetClassName()), c.valueClass);
        EXPECT_EQ(Text(value->GetCodeName()), c.codeName);
        c.check(value.Get());
    }
}

// With no values to choose from, the text is not parsed at all. The result is a copy of the
// setting's effective value, even for an empty text.
TEST(SettingValueClasses, TextFormOfSettingWithoutValuesCopiesItsValue)
{
    FakeSetting setting("TRVPaperSource", "APaperSource");
    setting.SetEffectiveValue(Named("APaperSource", "tray1"));
    for (char const* text : {"tray2", "anything+else", ""}) {
        Owned const value =
            Adopt(SettingValueFactory::CreateFromStringRepresentation(AQVString(text), &setting, false));
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(Text(value->GetCodeName()), "tray1") << text;
    }
    // Without a setting there is no class to create, so the result is null even though "i4" would
    // parse and custom values are allowed.
    EXPECT_EQ(SettingValueFactory::CreateFromStringRepresentation(AQVString("i4"), nullptr, true), nullptr);
}

// Checks the comparison in the way std::sort relies on it. A relation that compared the two axes
// carelessly could place 600x300 and 300x600 each before the other, and sorting with it would be
// undefined behaviour.
TEST(SettingValueClasses, ResolutionsSortWithAStrictWeakOrder)
{
    // 600x300 orders before 600x600 and before 300x600, and never the other
    // way round.
    Owned const a = Adopt(SettingValueFactory::CreateResolution(PMResolution{600, 300}));
    Owned const b = Adopt(SettingValueFactory::CreateResolution(PMResolution{600, 600}));
    Owned const c = Adopt(SettingValueFactory::CreateResolution(PMResolution{300, 600}));
    EXPECT_TRUE(a->IsLessThan(b.Get()));
    EXPECT_FALSE(b->IsLessThan(a.Get()));
    EXPECT_TRUE(a->IsLessThan(c.Get()));
    EXPECT_FALSE(c->IsLessThan(a.Get()));

    std::vector<Owned> values;
    // Four values per axis in mixed order make 16 resolutions, including pairs that are higher on
    // one axis and lower on the other, which are the hard ones to order consistently.
    for (double h : {1440.0, 300.0, 720.0, 360.0}) {
        for (double v : {720.0, 1440.0, 360.0, 300.0}) {
            values.push_back(Adopt(SettingValueFactory::CreateResolution(PMResolution{h, v})));
        }
    }
    auto less = [](Owned const& x, Owned const& y) { return x->IsLessThan(y.Get()); };
    for (Owned const& x : values) {
        // No value may order before itself.
        EXPECT_FALSE(less(x, x));
        for (Owned const& y : values) {
            // At most one direction may hold for a pair.
            EXPECT_FALSE(less(x, y) && less(y, x));
            for (Owned const& z : values) {
                if (less(x, y) && less(y, z)) {
                    EXPECT_TRUE(less(x, z));
                }
                // Incomparability is transitive as well.
                if (!less(x, y) && !less(y, x) && !less(y, z) && !less(z, y)) {
                    EXPECT_TRUE(!less(x, z) && !less(z, x));
                }
            }
        }
    }
    std::sort(values.begin(), values.end(), less);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), less));
    // Where one resolution is at least as high on both axes it comes later.
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Only looks at pairs where i comes before j in the sorted list.
        for (std::size_t j = i + 1; j < values.size(); ++j) {
            double hi = 0, vi = 0, hj = 0, vj = 0;
            values[i]->GetDoubleAttribute(AQVString("ResolutionValueH"), hi);
            values[i]->GetDoubleAttribute(AQVString("ResolutionValueV"), vi);
            values[j]->GetDoubleAttribute(AQVString("ResolutionValueH"), hj);
            values[j]->GetDoubleAttribute(AQVString("ResolutionValueV"), vj);
            // Fails if the earlier resolution is at least as high on both axes and higher on one,
            // such as 720x360 placed ahead of 360x360. Pairs like 300x1440 and 1440x300, where
            // each is higher on one axis, may stand in either order here.
            EXPECT_FALSE(hi >= hj && vi >= vj && (hi > hj || vi > vj));
        }
    }
}

// Covers three rules of the paper source: when its supported sizes count as set, what an
// incomplete coded margin does, and what absent list attributes do.
TEST(SettingValueClasses, PaperSourceRectsAndCustomSizes)
{
    Owned const value = Adopt(SettingValueFactory::Create(AQVString("APaperSource")));
    auto* source = dynamic_cast<trv::APaperSource*>(value.Get());
    ASSERT_NE(source, nullptr);
    // Edges smaller in magnitude than 0.0001 count as zero, whatever their sign, so this rect does
    // not turn custom sizes on.
    source->SetSupportedSizes(PMRect{0.00009, -0.00009, 0, 0});
    EXPECT_FALSE(BoolAttr(source, "SupportCustomSizes"));
    // A single edge that reaches 0.0001 in magnitude is enough, and a negative one counts as well.
    source->SetSupportedSizes(PMRect{0, 0, 0, -0.0001});
    EXPECT_TRUE(BoolAttr(source, "SupportCustomSizes"));

    // A coded form lacking one of the four margins leaves that rect alone.
    PMRect const margins{3, 3, 3, 3};
    // Gives both rects a known content before decoding, so that a rect left alone can be told from
    // one that was reset to zero.
    source->SetPaperMargins(margins);
    source->SetSupportedMargins(margins);
    ADictionary coded;
    for (char const* key :
         {"margin-information Top-Margin", "margin-information Left-Margin", "margin-information Bottom-Margin"}) {
        // Right-Margin is missing from this group. If the three edges present were applied anyway,
        // they would show as 300 x 0.03 = 9 points instead of 3.
        coded.SetData(AQVString(key), 300);
    }
    for (char const* key :
         {"custom-paper-info margin-information Top-Margin", "custom-paper-info margin-information Left-Margin",
          "custom-paper-info margin-information Bottom-Margin", "custom-paper-info margin-information Right-Margin"}) {
        // This group has all four edges, so it is decoded: 100 x 0.03 = 3 points each. The same
        // leaf names occur in both groups, and only the custom-paper-info prefix keeps them apart.
        coded.SetData(AQVString(key), 100);
    }
    trv::ADictionaryValueDecoder const decoder(&coded);
    // Decodes into the existing object and not into a new one, which is why the margins set above
    // can still be seen afterwards.
    source->Decode(&decoder);
    EXPECT_EQ(source->GetPaperMargins(), margins);
    EXPECT_EQ(source->GetSupportedMargins(), (PMRect{3, 3, 3, 3}));
    EXPECT_EQ(RectAttr(source, "SupportedMargins"), (PMRect{100 * 0.03, 100 * 0.03, 100 * 0.03, 100 * 0.03}));

    // Lists come from the attribute arrays; absent arrays leave them empty.
    ADictionary attributes;
    trv::AArray sizes;
    sizes.Append(AQVString("cd120").GetCFString());
    attributes.SetData(AQVString("AllowedSizes"), sizes);
    // Set beforehand so that the empty list below proves a reset. Lists behave differently from
    // the margins above: an absent array clears the list, while an incomplete margin group keeps
    // the rect.
    source->SetDisallowedTypes({AQVString("plain")});
    source->SetAttributes(attributes);
    EXPECT_EQ(source->GetAllowedSizes().size(), 1u);
    EXPECT_TRUE(source->GetDisallowedTypes().empty());
}

// Follows one profile through changes of its ID and checks what is derived from it: the qualifier,
// the CMID and the text form.
TEST(SettingValueClasses, ColorProfileIdentifiers)
{
    ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString("custom-profile"));
    attributes.SetData(AQVString("ID"), 0);
    Owned const profile = Adopt(SettingValueFactory::CreateColorSyncProfileWithAttributes(attributes));
    ASSERT_TRUE(profile);
    // Not set by the dictionary; the profile with ID 0 reports itself as custom.
    EXPECT_TRUE(BoolAttr(profile.Get(), "IsCustom"));
    EXPECT_EQ(StrAttr(profile.Get(), "Qualifier"), "0");
    // The character '0' has code 48, so 138 + 3 x 48 = 282. The number is computed from the
    // qualifier and therefore follows the ID.
    EXPECT_EQ(IntAttr(profile.Get(), "CMID"), 282);  // 138 + '0' x 3
    EXPECT_EQ(Text(profile->GetStringRepresentation()), "custom-profile");

    // A changed ID gives a new qualifier, and only an ID given as the
    // original one shows in the text form.
    auto* colour = dynamic_cast<trv::AColorSyncProfile*>(profile.Get());
    ASSERT_NE(colour, nullptr);
    // Uses the setter on the live object, so the qualifier has to be brought up to date by the
    // setter itself: "0" for ID 0 becomes "z0" for ID 34.
    colour->SetIntegerAttribute(AQVString("ID"), 34);
    EXPECT_EQ(StrAttr(colour, "Qualifier"), "z0");
    EXPECT_EQ(Text(colour->GetStringRepresentation()), "custom-profile");
    colour->SetIntegerAttribute(AQVString("OriginalID"), 68);
    // Setting the original ID moves the qualifier too, from "z0" for 34 to "y0" for 68.
    EXPECT_EQ(StrAttr(colour, "Qualifier"), "y0");
    EXPECT_EQ(Text(colour->GetStringRepresentation()), "custom-profile+68");

    // The text form carries the ID back in.
    FakeSetting setting("QVColorSyncProfile", "AColorSyncProfile");
    // The setting gets a clone of its own, so profile remains owned by this test.
    setting.AddValue(profile->Clone());
    Owned const parsed =
        Adopt(SettingValueFactory::CreateFromStringRepresentation(AQVString("custom-profile+102xyz"), &setting, false));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(IntAttr(parsed.Get(), "ID"), 102);
    EXPECT_EQ(StrAttr(parsed.Get(), "Qualifier"), "zz0");

    // A profile name of the wrong kind (bytes, not a text) still replaces
    // the user name, with an empty one; only a missing one leaves it.
    ADictionary coded;
    coded.SetData(AQVString("code-name"), AQVString("p"));
    coded.SetData(AQVString("Profile-ID"), 5);
    trv::ADictionaryValueDecoder const decoder(&coded);
    Owned const unnamed = Adopt(SettingValueFactory::CreateFromDecoder(AQVString("AColorSyncProfile"), &decoder));
    // No Profile-Name entry exists yet, so the user name falls back to the code name.
    EXPECT_EQ(Text(unnamed->GetUserName()), "p");
    // The dictionary has no order of its own; the value follows Profile-ID, as it does when
    // decoding from a tree.
    EXPECT_EQ(IntAttr(unnamed.Get(), "XMLOrder"), 5);
    UInt8 const byte = 7;
    TRVCFOwner<CFDataRef> const bytes(CFDataCreate(nullptr, &byte, 1));
    // Goes into the dictionary the decoder already reads from, so the next decode finds the key
    // present but holding data where a string is expected.
    coded.SetData(AQVString("Profile-Name"), bytes.get());
    Owned const misnamed = Adopt(SettingValueFactory::CreateFromDecoder(AQVString("AColorSyncProfile"), &decoder));
    EXPECT_EQ(Text(misnamed->GetUserName()), "");
    EXPECT_EQ(IntAttr(misnamed.Get(), "XMLOrder"), 5);
}
