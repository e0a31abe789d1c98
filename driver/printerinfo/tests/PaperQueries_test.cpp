/*
 * Checks the paper queries: names of sizes, types and sources, physical sizes, overspray, and the
 * limits and margins of custom paper. Lengths come back in a PMRect, even where it is not a
 * rectangle: for limits, top and left hold the minimum length and width, bottom and right the
 * maximum ones. Limits and margins are first tested per source and then merged over the sources by
 * GetCustomPaperRange.
 */
#include <printerinfo/IPrinterInformation.h>

#include "PrinterInfoTestSupport.h"

#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

using namespace printerinfo_test;
using trvutils::AQVString;

namespace {

// Takes the values in the member order of PMRect: top, left, bottom, right. A failure is reported
// at the lines below, so loops need a SCOPED_TRACE to show which case it was.
void ExpectRect(PMRect const& r, double top, double left, double bottom, double right)
{
    EXPECT_DOUBLE_EQ(r.top, top);
    EXPECT_DOUBLE_EQ(r.left, left);
    EXPECT_DOUBLE_EQ(r.bottom, bottom);
    EXPECT_DOUBLE_EQ(r.right, right);
}

class PaperQueries : public PrinterInfoFixture, public ::testing::Test {};

TEST_F(PaperQueries, NameListsLeaveOutDefault)
{
    // One set is used for all the calls, so each must replace the content. The set is sorted as
    // text, which puts "disc-120" before "disc-80".
    NameSet names{"stale"};
    info_->GetPaperSizeNames(names);
    EXPECT_EQ(Text(names), (std::vector<std::string>{"disc-120", "disc-80"}));
    info_->GetPaperTypeNames(names);
    EXPECT_EQ(Text(names), (std::vector<std::string>{"glossy", "matte"}));
    info_->GetPaperSourceNames(names);
    EXPECT_EQ(Text(names), (std::vector<std::string>{"disc-tray", "label-feed", "sleeve-feed"}));
    info_->GetChildNamesExceptDefault("job-template custom NoSuchList", names);
    EXPECT_TRUE(names.empty());
}

TEST_F(PaperQueries, SizesOversprayAndExtraSkip)
{
    // Height and width differ by one, so swapping them would be noticed.
    ExpectRect(info_->GetPhysicalPaperSize("disc-120"), 0, 0, 11340, 11339);
    struct Case {
        int index;
        double top, left, bottom, right;
    } const cases[] = {
        {0, 36, 24, 36, 24},
        {1, 36, 24, 36, 24},  // no "least" row
        {2, 18, 6, 36, 24},   // "less": top 0.5, left 0.25, others 1.0
        {4, 36, 24, 36, 24},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.index);
        // An index scales the base margins side by side: for index 2, top is 36 * 0.5 = 18 and
        // left 24 * 0.25 = 6. An index without a row keeps the base margins.
        ExpectRect(info_->GetOversprayMargins("disc-120", c.index), c.top, c.left, c.bottom, c.right);
    }
    // A size without overspray or extra skip gives zeros, whereas an unknown size throws. An empty
    // name is a bad parameter, not a failed lookup.
    ExpectRect(info_->GetOversprayMargins("disc-80", 2), 0, 0, 0, 0);
    ExpectRect(info_->GetTopLeftExtraSkip("disc-120"), 12, 6, 0, 0);
    ExpectRect(info_->GetTopLeftExtraSkip("disc-80"), 0, 0, 0, 0);
    EXPECT_THROW(info_->GetPhysicalPaperSize("disc-40"), trvutils::AQVNotFoundException);
    EXPECT_THROW(info_->GetPaperSizeNode(""), trvutils::AQVBadParameterException);
    EXPECT_THROW(info_->GetPaperTypeDataNode(""), trvutils::AQVBadParameterException);
}

TEST_F(PaperQueries, SourcesAndTheirCustomSizes)
{
    struct Case {
        char const* source;
        bool custom;
        bool allowed;
        char const* key;
        // Null marks a source whose banner key is missing, which must throw. An unknown source
        // gives an empty key for both.
        char const* bannerKey;
    } const cases[] = {
        {"disc-tray", false, false, "tray", "tray-banner"},
        {"label-feed", true, true, "label", nullptr},
        {"sleeve-feed", true, false, "sleeve", nullptr},
        {"no-such-source", false, false, "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(info_->SupportsCustomPaper(c.source), c.custom);
        EXPECT_EQ(info_->AllowsPrintingOnCustomPaper(c.source), c.allowed);
        EXPECT_EQ(Text(info_->GetPaperSourceKey(c.source, false)), c.key);
        if (c.bannerKey != nullptr)
            EXPECT_EQ(Text(info_->GetPaperSourceKey(c.source, true)), c.bannerKey);
        else
            EXPECT_THROW(info_->GetPaperSourceKey(c.source, true), trvutils::AQVNotFoundException);
    }
    EXPECT_THROW(info_->GetCustomPaperLimits("disc-tray", {72, 72}), trvutils::AQVNotFoundException);
}

TEST_F(PaperQueries, CustomLimitsAndMargins)
{
    ExpectRect(info_->GetCustomPaperLimits("label-feed", {72, 72}), 144, 72, 1008, 612);
    // The horizontal resolution scales widths and the vertical one lengths: 612 / 72 * 600 = 5100
    // across, 1008 / 72 * 300 = 4200 down.
    ExpectRect(info_->GetCustomPaperLimits("label-feed", {600, 300}), 600, 600, 4200, 5100);
    // No minimum, no maximum length: those places keep their bounds.
    ExpectRect(info_->GetCustomPaperLimits("sleeve-feed", {72, 72}), 0, 0, 4294967295.0, 720);
    // 24-point side margins on 612 points with a 360-point swath: room 564 > 360.
    ExpectRect(info_->GetCustomPaperMargins("label-feed", {0, 0, 1008, 612}, {72, 72}), 7.2, 102, 14.4, 102);
    // Room 204 is within the swath: margins as read.
    ExpectRect(info_->GetCustomPaperMargins("label-feed", {0, 0, 1008, 252}, {72, 72}), 7.2, 24, 14.4, 24);
}

TEST_F(PaperQueries, CustomRangeMergesEverySource)
{
    // The -1 values must not take part in the merge; as minimums they would win over every real
    // value.
    PMRect limits = {-1, -1, -1, -1};
    PMRect margins = {-1, -1, -1, -1};
    info_->GetCustomPaperRange(limits, margins);
    // The widest range over the sources: the smaller minimums, 0 and 0, and the larger maximums.
    // The margins are likewise the smallest on each side.
    ExpectRect(limits, 0, 0, 4294967295.0, 720);
    // label-feed: 7.2, 102, 14.4, 102 on its 612 points; sleeve-feed 3.6, 172.8, 7.2, 172.8 on 720.
    ExpectRect(margins, 3.6, 102, 7.2, 102);
}

TEST(PaperQueriesBare, NoCustomSourceLeavesTheRangeAlone)
{
    Owned<IAttributeMgr> manager = LoadDatabase("db");
    Owned<IPrinterInformation> info(IPrinterInformation::Create("Bare_Model", manager.Get()), false);
    ASSERT_NE(info.Get(), nullptr);
    // Four different numbers for each rectangle, so that any write, even a swap of two sides,
    // would show.
    PMRect limits = {1, 2, 3, 4};
    PMRect margins = {5, 6, 7, 8};
    info->GetCustomPaperRange(limits, margins);
    ExpectRect(limits, 1, 2, 3, 4);
    ExpectRect(margins, 5, 6, 7, 8);
    NameSet names{"stale"};
    info->GetPaperSizeNames(names);  // only "Default"
    EXPECT_TRUE(names.empty());
    info->GetPaperSourceNames(names);
    EXPECT_TRUE(names.empty());
}

}  // namespace
