// The system's options a job carries, turned into the model's: a custom
// media size into the queue's disc of that size (or a refusal), the grey
// switch into the model's grey mode.
#include <rasterjob/CustomDiscSize.h>
#include <rasterjob/SystemColorMode.h>

#include <cups/ppd.h>

#include "support/TextPPD.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rasterjob_test::TextPPD;

char const kDiscPPD[] = "*PPD-Adobe: \"4.3\"\n"
                        "*OpenUI *PageSize/PageSize: PickOne\n"
                        "*DefaultPageSize: Disc120mm\n"
                        "*PageSize Disc120mm/cd-dvd-120: \"<</PageSize[340.17 340.17]>>setpagedevice\"\n"
                        "*PageSize Disc80mm/cd-dvd-80: \"<</PageSize[226.77 226.77]>>setpagedevice\"\n"
                        "*CloseUI: *PageSize\n"
                        "*PaperDimension Disc120mm/cd-dvd-120: \"340.17 340.17\"\n"
                        "*PaperDimension Disc80mm/cd-dvd-80: \"226.77 226.77\"\n"
                        "*ImageableArea Disc120mm/cd-dvd-120: \"0 0 340.17 340.17\"\n"
                        "*ImageableArea Disc80mm/cd-dvd-80: \"0 0 226.77 226.77\"\n"
                        "*OpenUI *TRVColorMode/Color Mode: PickOne\n"
                        "*DefaultTRVColorMode: tintevar\n"
                        "*TRVColorMode grayscale/Grayscale: \"\"\n"
                        "*TRVColorMode tintevar/Color: \"\"\n"
                        "*CloseUI: *TRVColorMode\n";

TEST(CustomDiscSize, ACustomSizeIsTheDiscOfThatSize)
{
    TextPPD const ppd(kDiscPPD);
    ASSERT_NE(ppd.Get(), nullptr);
    struct Case {
        char const* value;
        char const* disc;  // nullptr: refused
    };
    Case const cases[] = {
        {"Custom.80x80mm", "Disc80mm"},
        {"custom.80.4x79.6MM", "Disc80mm"},
        {"Custom.226.77x226.77", "Disc80mm"},
        {"Custom.340x340pt", "Disc120mm"},
        {"Custom.12x12cm", "Disc120mm"},
        {"Custom.4.724x4.724in", "Disc120mm"},
        // The self-describing names a queue lists in its media-supported.
        {"custom_80x80mm_80x80mm", "Disc80mm"},
        {"custom_120x120mm_120x120mm", "Disc120mm"},
        {"om_disc_80.2x79.8mm", "Disc80mm"},
        {"oe_disc_4.724x4.724in", "Disc120mm"},
        {"custom_100x100mm_100x100mm", nullptr},
        {"iso_a4_210x297mm", nullptr},
        // Half a millimetre off, a side off, or no disc at all.
        {"Custom.80.6x80mm", nullptr},
        {"Custom.80x120mm", nullptr},
        {"Custom.100x100mm", nullptr},
        // No size.
        {"Custom.80mm", nullptr},
        {"Custom.0x0mm", nullptr},
        {"Custom.-80x-80mm", nullptr},
        {"Custom.80x80furlong", nullptr},
        {"Custom.infxinf", nullptr},
        {"Custom.", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        std::optional<CustomDiscSize> const size = FindCustomDiscSize(ppd.Get(), c.value);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->pageSize, c.disc != nullptr ? c.disc : "");
        EXPECT_FALSE(size->message.empty());
    }
    EXPECT_EQ(FindCustomDiscSize(ppd.Get(), "Custom.100x100mm")->message,
              "The page size \"Custom.100x100mm\" (100.0 x 100.0 mm) is no disc this printer prints: it prints "
              "Disc120mm (120.0 x 120.0 mm), Disc80mm (80.0 x 80.0 mm)");
    EXPECT_EQ(FindCustomDiscSize(ppd.Get(), "custom_100x100mm_100x100mm")->message,
              "The page size \"custom_100x100mm_100x100mm\" (100.0 x 100.0 mm) is no disc this printer prints: it "
              "prints Disc120mm (120.0 x 120.0 mm), Disc80mm (80.0 x 80.0 mm)");
    // Named sizes are no custom sizes, nor names whose last part is no size.
    for (char const* named : {"Disc80mm", "disc_80", "custom_80x80", "custom_80x80pt", "_80x80mm", "custom__80x80mm",
                              "custom_x_.5x80mm", "custom_x_80x80.mm", "custom_x_-80x80mm", "custom_x_0x0mm"})
        EXPECT_FALSE(FindCustomDiscSize(ppd.Get(), named).has_value()) << named;
    EXPECT_FALSE(FindCustomDiscSize(ppd.Get(), nullptr).has_value());
}

TEST(SystemColorMode, TheGreySwitchIsTheModelsGreyMode)
{
    TextPPD const ppd(kDiscPPD);
    TextPPD const noGrey("*PPD-Adobe: \"4.3\"\n*OpenUI *TRVColorMode/Color Mode: PickOne\n"
                         "*DefaultTRVColorMode: tintevar\n*TRVColorMode tintevar/Color: \"\"\n"
                         "*CloseUI: *TRVColorMode\n");
    ASSERT_NE(ppd.Get(), nullptr);
    ASSERT_NE(noGrey.Get(), nullptr);
    struct Case {
        ppd_file_t* ppd;
        char const* printColorMode;
        char const* jobColorMode;
        char const* set;  // nullptr: nothing set
    };
    Case const cases[] = {
        {ppd.Get(), "monochrome", nullptr, "grayscale"},
        {ppd.Get(), "monochrome", "", "grayscale"},
        // The job's own mode wins; colour leaves the queue's mode.
        {ppd.Get(), "monochrome", "tintevar", nullptr},
        {ppd.Get(), "color", nullptr, nullptr},
        {ppd.Get(), "color", "grayscale", nullptr},
        {ppd.Get(), "bi-level", nullptr, nullptr},
        {ppd.Get(), nullptr, nullptr, nullptr},
        {noGrey.Get(), "monochrome", nullptr, nullptr},
        {nullptr, "monochrome", nullptr, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.printColorMode ? c.printColorMode : "(none)") + " " +
                     (c.jobColorMode ? c.jobColorMode : "(none)"));
        std::optional<std::string> const mode = ColorModeOfSystemSwitch(c.ppd, c.printColorMode, c.jobColorMode);
        EXPECT_EQ(mode.value_or("(nothing)"), c.set != nullptr ? c.set : "(nothing)");
    }
}

}  // namespace
