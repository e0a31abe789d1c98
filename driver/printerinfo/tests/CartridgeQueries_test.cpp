/*
 * Tests the printer information queries about cartridges, pens, pen configurations and colour
 * profiles, none of which need a job. Most tests ask the fixture's model first and then a second
 * model, Bare_Model, whose answers show what happens when a model lacks the data: a default, an
 * empty result, untouched output or AQVNotFoundException, depending on the query.
 */
#include <printerinfo/IPrinterInformation.h>

#include "PrinterInfoTestSupport.h"

#include <io/IPen.h>
#include <io/IPensConfig.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

using namespace printerinfo_test;
using trvutils::AQVString;

namespace {

// Google Test builds a new fixture for each test, so results remembered by one test's objects
// don't reach the next through the fixture.
class CartridgeQueries : public PrinterInfoFixture, public ::testing::Test {
protected:
    // Base classes are constructed before members, so manager_ is ready when bare_ is created from
    // it.
    CartridgeQueries() : bare_(IPrinterInformation::Create("Bare_Model", manager_.Get()), false) {}
    Owned<IPrinterInformation> bare_;
};

// Colours 0 and 7 are kPenColorK and kPenColorCMY. A type outside the supported set throws. The
// bare model instead answers each type except 0, the invalid one, and all 23 colours.
TEST_F(CartridgeQueries, SupportedTypesAndColours)
{
    std::set<int> types;
    info_->GetSupportedCartridgeTypes(types);
    EXPECT_EQ(types, (std::set<int>{3}));
    std::set<int> colors;
    info_->GetSupportedCartridgeColors(3, colors);
    EXPECT_EQ(colors, (std::set<int>{0, 7}));
    colors.clear();
    EXPECT_THROW(info_->GetSupportedCartridgeColors(1, colors), trvutils::AQVNotFoundException);

    bare_->GetSupportedCartridgeTypes(types);
    EXPECT_EQ(types, (std::set<int>{1, 2, 3}));
    colors.clear();
    bare_->GetSupportedCartridgeColors(2, colors);
    EXPECT_EQ(colors.size(), 23u);
}

TEST_F(CartridgeQueries, UnsupportedCartridges)
{
    std::list<UnsupportedCartridge> list = info_->GetUnsupportedCartridges();
    // ASSERT, not EXPECT: front() and back() on an empty list are undefined, so the test must stop
    // here if the size is wrong.
    ASSERT_EQ(list.size(), 2u);  // the entry without a colour is left out
    EXPECT_EQ(list.front().type, 3);
    EXPECT_EQ(list.front().color, 17);
    EXPECT_EQ(list.back().type, 0);
    EXPECT_EQ(list.back().color, 21);
    EXPECT_TRUE(bare_->GetUnsupportedCartridges().empty());
}

TEST_F(CartridgeQueries, ColourNamesOfSupportedColours)
{
    // The "stale" entry checks that the call replaces the map's content and doesn't add to it.
    std::map<AQVString, AQVString> names{{"stale", "x"}};
    info_->GetCartridgeColorNames(names);
    // Size comes before the lookups because operator[] inserts a missing key and would change it.
    ASSERT_EQ(names.size(), 2u);  // kPenColorPK is not supported
    EXPECT_EQ(Text(names[AQVString("black")]), "Black");
    EXPECT_EQ(Text(names[AQVString("tri-color")]), "Tri-color");

    Owned<IPrinterInformation> single(IPrinterInformation::Create("Single_Ink_Model", manager_.Get()), false);
    single->GetCartridgeColorNames(names);
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(CartridgeQueries, PensFromTheDyeSets)
{
    IPenRegistry* pens = info_->GetCartridgeDyeSets();
    ASSERT_NE(pens, nullptr);
    // A second call must give the same registry object, not a new one.
    EXPECT_EQ(info_->GetCartridgeDyeSets(), pens);
    ASSERT_NE(pens->FindByColor(7), nullptr);
    EXPECT_EQ(pens->FindByColor(7)->GetDyes(), (DyeNameSet{"ink-cyan", "ink-magenta", "ink-yellow"}));
    EXPECT_EQ(pens->FindByName("kPenColorK"), pens->FindByColor(0));
    EXPECT_EQ(pens->FindByName("kPenColorPlaid"), nullptr);
    EXPECT_THROW(bare_->GetCartridgeDyeSets(), trvutils::AQVNotFoundException);
    // Asked twice on purpose: a failed first call must not leave something behind that makes the
    // second succeed.
    EXPECT_THROW(bare_->GetCartridgeDyeSets(), trvutils::AQVNotFoundException);
}

TEST_F(CartridgeQueries, PenConfigurations)
{
    IPensConfigRegistry* registry = info_->GetPenConfigurationRegistry();
    ASSERT_NE(registry, nullptr);
    IPensConfig* colorOnly = registry->FindByName("color-only");
    ASSERT_NE(colorOnly, nullptr);
    EXPECT_EQ(colorOnly->GetOrderedDyes(), (OrderedDyeList{"ink-cyan", "ink-magenta", "ink-yellow"}));
    EXPECT_EQ(colorOnly->GetKind(), 1);
    // Agrees with GetPenConfigurationInkGroups, where "color-only" is 2 and "black-and-color" is
    // 3.
    EXPECT_EQ(colorOnly->GetValue(), 2);
    EXPECT_EQ(registry->FindByValue(3), registry->FindByName("black-and-color"));
    EXPECT_EQ(registry->FindByName("unplaced"), nullptr);  // a dye without an Index
    EXPECT_EQ(registry->FindByName("Default"), nullptr);
    EXPECT_EQ(Text(info_->GetDefaultPenConfiguration()), "black-and-color");
    EXPECT_THROW(bare_->GetDefaultPenConfiguration(), trvutils::AQVNotFoundException);
}

TEST_F(CartridgeQueries, ColourProfiles)
{
    trvutils::ADictionary profiles;
    // Seeded so that the count of 3 shows the profiles are merged into the caller's dictionary.
    profiles.SetData("Kept", AQVString("yes"));
    info_->GetCustomColorSyncProfiles(false, profiles);
    EXPECT_EQ(profiles.GetCount(), 3u);  // Kept, Photo (second group wins), Plain
    trvutils::ADictionary photo;
    profiles.GetData("Photo", &photo);
    AQVString url;
    photo.GetData("Profile-URL", &url);
    EXPECT_EQ(Text(url), "/profiles/second/Photo.icc");
    trvutils::ADictionary plain;
    profiles.GetData("Plain", &plain);
    plain.GetData("Profile-URL", &url);
    EXPECT_EQ(Text(url), "");

    trvutils::ADictionary settings;
    info_->GetCustomColorSyncProfileSettings(true, settings);
    settings.GetData("Profile-URL", &url);
    EXPECT_EQ(Text(url), "/profiles/custom.icc");
    int bits = 0;
    settings.GetData("allowed-formats", &bits);
    EXPECT_EQ(bits, 5);

    trvutils::ADictionary untouched;
    untouched.SetData("Kept", AQVString("yes"));
    bare_->GetCustomColorSyncProfileSettings(false, untouched);
    // With no data, the settings query leaves the dictionary as it was, whereas the profiles query
    // throws.
    EXPECT_EQ(untouched.GetCount(), 1u);
    EXPECT_THROW(bare_->GetCustomColorSyncProfiles(false, untouched), trvutils::AQVNotFoundException);
}

}  // namespace
