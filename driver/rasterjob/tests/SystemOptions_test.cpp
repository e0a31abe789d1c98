// The system's options a job carries, turned into the model's: a custom
// media size into the queue's disc of that size (or a refusal), the grey
// switch into the model's grey mode.
#include <rasterjob/CustomDiscSize.h>
#include <rasterjob/SystemColorMode.h>

#include <frontend/LibcupsPPDView.h>
#include <queueppd/QueuePPD.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <cups/ppd.h>

#include "support/TextPPD.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using rasterjob_test::TextPPD;

// Sizes are in points, 72 to the inch: 226.77 / 72 * 25.4 is 80.0 mm and 340.17 / 72 * 25.4 is
// 120.0 mm. The tests below rely on these two discs, on their order and on the choice named
// grayscale.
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

// FindCustomDiscSize has three outcomes, all checked here: no value when the name is not a custom
// size, a value with a page size when a disc fits, and a value with an empty page size when the
// custom size is refused.
TEST(CustomDiscSize, ACustomSizeIsTheDiscOfThatSize)
{
    TextPPD const ppd(kDiscPPD);
    ASSERT_NE(ppd.Get(), nullptr);
    struct Case {
        char const* value;
        char const* disc;  // nullptr: refused
    };
    // A size without a unit is in points, so 226.77 is the 80 mm disc. The others convert first:
    // 340pt is 119.9 mm and 4.724in is 120.0 mm. A side 0.4 mm off still finds its disc and one
    // 0.6 mm off does not. In 80x120mm each side fits some disc, but no single disc fits both.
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
        // A refusal still has a value; an empty optional would mean that the name was not taken as
        // a custom size at all.
        ASSERT_TRUE(size.has_value());
        // An empty page size marks the refusal.
        EXPECT_EQ(size->pageSize, c.disc != nullptr ? c.disc : "");
        // The message is filled for a match as well as for a refusal, so its presence alone does
        // not tell the two apart.
        EXPECT_FALSE(size->message.empty());
    }
    // The refusal quotes the value as the job gave it, then its size in millimetres to one
    // decimal, then the discs in the PPD's order. The PPD's 340.17 points appear as 120.0.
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
    // A job without a page size value counts as having no custom size, not as refused.
    EXPECT_FALSE(FindCustomDiscSize(ppd.Get(), nullptr).has_value());
}

// The job reads the queue's page sizes with its own reader: the sizes
// libcups lists, and the same answer for a custom size.
TEST(CustomDiscSize, TheJobsReaderListsThePaperSizesAsLibcups)
{
    std::string const head = "*PPD-Adobe: \"4.3\"\n";
    std::string const shipped = testsupport::ReadFile(testsupport::SourcePath("tools/trv-ppd/varnholt-quenby.ppd"));
    // The last text has both Y and y, so the two readers also have to agree on names that differ
    // only in case. Y has no dimension of its own there, while y has one without being a choice.
    std::string const texts[] = {
        kDiscPPD,
        shipped,
        // A dimension before the page size option, one without a choice,
        // an imageable area alone, a choice without a dimension.
        head +
            "*PaperDimension Disc80mm: \"226.77 226.77\"\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: A\n"
            "*PageSize A: \"\"\n*PageSize Disc80mm: \"\"\n*CloseUI: *PageSize\n"
            "*PaperDimension A: \"100 200\"\n*PaperDimension Lone: \"10.5 20.25\"\n"
            "*ImageableArea Area: \"0 0 5 5\"\n",
        head +
            "*OpenUI *PageSize: PickOne\n*DefaultPageSize: X\n*PageSize X: \"\"\n*PageSize Y: \"\"\n"
            "*CloseUI: *PageSize\n*ImageableArea Y: \"0 0 5 5\"\n*PaperDimension Z: \"1 2\"\n"
            "*PaperDimension y: \"3 4.5\"\n",
    };
    for (std::string const& text : texts) {
        // Cut to 200 characters because the shipped PPD is a whole file and would swamp a
        // failure's output.
        SCOPED_TRACE(text.substr(0, 200));
        TextPPD const records(text.c_str());
        ASSERT_NE(records.Get(), nullptr);
        std::string why;
        std::optional<QueuePPD> const read = QueuePPD::Read(text, why);
        ASSERT_TRUE(read.has_value()) << why;
        LibcupsPPDView const view(records.Get());
        std::vector<PPDPaperSize> const theirs = view.PaperSizes();
        std::vector<PPDPaperSize> const ours = read->PaperSizes();
        // The loop indexes both lists by the length of ours, so unequal lengths must stop the
        // test. Comparing by index also makes the order of the sizes part of the check.
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].name, theirs[i].name);
            // libcups keeps dimensions as float. A value such as 340.17 read in double precision
            // differs from that in its last digits, so both sides are brought to float first.
            EXPECT_FLOAT_EQ(static_cast<float>(ours[i].width), static_cast<float>(theirs[i].width)) << ours[i].name;
            EXPECT_FLOAT_EQ(static_cast<float>(ours[i].length), static_cast<float>(theirs[i].length)) << ours[i].name;
        }
        // 100x200pt and 10.5x20.25pt are the dimensions the third text gives A and Lone. No
        // outcome is fixed here: page size and message only have to be equal between the two
        // readers, refusals included.
        for (char const* value : {"Custom.80x80mm", "Custom.100x100mm", "Custom.100x200pt", "Custom.10.5x20.25pt"}) {
            std::optional<CustomDiscSize> const a = FindCustomDiscSize(&*read, value);
            std::optional<CustomDiscSize> const b = FindCustomDiscSize(records.Get(), value);
            // Both are dereferenced below, so a missing answer has to end the test.
            ASSERT_TRUE(a.has_value() && b.has_value());
            EXPECT_EQ(a->pageSize, b->pageSize) << value;
            EXPECT_EQ(a->message, b->message) << value;
        }
    }
}

// ColorModeOfSystemSwitch gives a value only for monochrome, with no mode set by the job and a PPD
// that offers grayscale. In every other case here it gives nothing, which leaves the queue's mode
// as it is.
TEST(SystemColorMode, TheGreySwitchIsTheModelsGreyMode)
{
    TextPPD const ppd(kDiscPPD);
    // Has the colour mode option but no grayscale choice, so there is nothing the switch could
    // select.
    TextPPD const noGrey("*PPD-Adobe: \"4.3\"\n*OpenUI *TRVColorMode/Color Mode: PickOne\n"
                         "*DefaultTRVColorMode: tintevar\n*TRVColorMode tintevar/Color: \"\"\n"
                         "*CloseUI: *TRVColorMode\n");
    // A null PPD is itself a case that expects nothing set. Without these checks a PPD that failed
    // to open would let the noGrey case pass for the wrong reason.
    ASSERT_NE(ppd.Get(), nullptr);
    ASSERT_NE(noGrey.Get(), nullptr);
    struct Case {
        ppd_file_t* ppd;
        char const* printColorMode;
        char const* jobColorMode;
        char const* set;  // nullptr: nothing set
    };
    // An empty job mode counts as none, like null. The bi-level value is not treated as
    // monochrome.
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
        // A null pointer must not reach std::string, so absent values are given a printable name.
        SCOPED_TRACE(std::string(c.printColorMode ? c.printColorMode : "(none)") + " " +
                     (c.jobColorMode ? c.jobColorMode : "(none)"));
        std::optional<std::string> const mode = ColorModeOfSystemSwitch(c.ppd, c.printColorMode, c.jobColorMode);
        // The placeholder stands for no value on both sides, so an empty string returned as a mode
        // would fail instead of passing as nothing set.
        EXPECT_EQ(mode.value_or("(nothing)"), c.set != nullptr ? c.set : "(nothing)");
    }
}

}  // namespace
