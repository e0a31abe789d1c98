/*
 * Tests the queries that take a job settings server and combine the job's choices with the printer
 * model's data. Each test builds a job with JobModel, wraps it in a server and compares the
 * answers, usually from a table of cases whose trace names the failing row. The path under test
 * mostly runs from paper type and quality to a print mode, and from there to resolutions, raster
 * format or black extraction. The geometry tests use the job's paper size and overspray instead.
 */
#include <printerinfo/IPrinterInformation.h>

#include "JobModel.h"
#include "PrinterInfoTestSupport.h"

#include <io/IPensConfig.h>

#include <raster/IRasterFormat.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <functional>

using namespace printerinfo_test;
using trvutils::AQVString;

namespace {

class JobQueries : public PrinterInfoFixture, public ::testing::Test {
protected:
    // A job on a paper type of the model; a null quality, pen or colour mode
    // leaves the setting out (the server's fallback answers).
    static JobModel Job(char const* media, char const* quality, char const* pen = nullptr,
                        char const* colorMode = nullptr)
    {
        // Each paper type made here has device ID "7", which PaperAndMediaCodes expects back as
        // the paper type's code name. The null checks matter: a skipped setting is absent from the
        // job, which is not the same as one with an empty value.
        JobModel job;
        if (media != nullptr)
            job.PaperType(media, "7");
        if (quality != nullptr)
            job.Text("QVPrintQuality", quality);
        if (pen != nullptr)
            job.Text("QVPenConfig", pen);
        if (colorMode != nullptr)
            job.Text("TRVColorMode", colorMode);
        return job;
    }
};

// Non-fatal checks, so a wrong horizontal value doesn't hide a wrong vertical one. The trace set
// by the caller tells which row failed.
void ExpectResolution(PMResolution const& r, double horizontal, double vertical)
{
    EXPECT_EQ(r.hRes, horizontal);
    EXPECT_EQ(r.vRes, vertical);
}

// The mode, not the quality, selects the numbers. On matte paper "draft" maps to "best", so it
// expects 1200 dpi and 4 CMY levels, the same as "best" on glossy. An unset quality gives the same
// row as "normal".
TEST_F(JobQueries, ResolutionsAndLevelsReadTheMappedMode)
{
    struct Case {
        char const* media;
        char const* quality;
        char const* mode;
        double in[2], inK[2], inRGB[2], outK[2], outCMY[2];
        std::int64_t levelsK, levelsCMY;
    } const cases[] = {
        {"matte", "normal", "normal", {600, 300}, {600, 600}, {300, 300}, {600, 600}, {600, 300}, 2, 2},
        {"matte", nullptr, "normal", {600, 300}, {600, 600}, {300, 300}, {600, 600}, {600, 300}, 2, 2},
        {"matte", "draft", "best", {1200, 1200}, {1200, 1200}, {1200, 1200}, {1200, 1200}, {1200, 1200}, 2, 4},
        {"glossy", "best", "best", {1200, 1200}, {1200, 1200}, {1200, 1200}, {1200, 1200}, {1200, 1200}, 2, 4},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " " + (c.quality != nullptr ? c.quality : "(unset)"));
        auto server = Job(c.media, c.quality).Server();
        EXPECT_EQ(Text(info_->GetJobPrintMode(server.Get())), c.mode);
        ExpectResolution(info_->GetInputResolution(server.Get()), c.in[0], c.in[1]);
        ExpectResolution(info_->GetInputKResolution(server.Get()), c.inK[0], c.inK[1]);
        ExpectResolution(info_->GetInputRGBResolution(server.Get()), c.inRGB[0], c.inRGB[1]);
        ExpectResolution(info_->GetOutputKResolution(server.Get()), c.outK[0], c.outK[1]);
        ExpectResolution(info_->GetOutputCMYResolution(server.Get()), c.outCMY[0], c.outCMY[1]);
        // This query returns one integer and not a pair; it is compared with the vertical RGB
        // value.
        EXPECT_EQ(info_->GetJobInputRGBResolution(server.Get()), static_cast<std::uint64_t>(c.inRGB[1]));
        EXPECT_EQ(info_->GetLevelsPerColorK(server.Get()), c.levelsK);
        EXPECT_EQ(info_->GetLevelsPerColorCMY(server.Get()), c.levelsCMY);
    }

    // Two different failures: a job without a paper type is a bad parameter, while a quality that
    // has no mode on that paper is not found.
    auto noMedia = Job(nullptr, "normal").Server();
    EXPECT_THROW(info_->GetInputResolution(noMedia.Get()), trvutils::AQVBadParameterException);
    auto noMode = Job("matte", "photo").Server();
    EXPECT_THROW(info_->GetOutputCMYResolution(noMode.Get()), trvutils::AQVNotFoundException);
    EXPECT_THROW(info_->GetLevelsPerColorK(noMode.Get()), trvutils::AQVNotFoundException);
}

// The adjusted quality goes through the same mapping as the plain one: "draft" gives "best" either
// way. When it is left out, the adjusted mode is "normal" even if the job's own mode is not, as
// the "draft" row shows, so it doesn't fall back to the job's quality.
TEST_F(JobQueries, PrintModes)
{
    struct Case {
        char const* quality;
        char const* adjusted;
        char const* mode;
        char const* adjustedMode;
        bool highest;
    } const cases[] = {
        {"normal", "draft", "normal", "best", false},
        {"draft", nullptr, "best", "normal", false},
        {"fine", "fine", "highest", "highest", true},
        {"Highest", nullptr, "Highest", "normal", false},  // case matters
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.quality);
        JobModel job = Job("matte", c.quality);
        // Added before Server() is called, so that the server is built over the complete job.
        if (c.adjusted != nullptr)
            job.Text("QVAdjustedPrintQuality", c.adjusted);
        auto server = job.Server();
        EXPECT_EQ(Text(info_->GetJobPrintMode(server.Get())), c.mode);
        EXPECT_EQ(Text(info_->GetJobAdjustedPrintMode(server.Get())), c.adjustedMode);
        EXPECT_EQ(info_->IsHighestQualityMode(server.Get()), c.highest);
    }
}

// The format is sought from the specific to the general: first the colour mode's entry in the
// mapped print mode, then the mode's generic format. "draft" reads the "best" mode here too. Only
// afterwards is 24-bit RGB widened to 32 bits, unless brightening is active.
TEST_F(JobQueries, RasterFormatOfTheJobsColourMode)
{
    struct Case {
        char const* quality;
        char const* colorMode;
        bool brightwake;
        std::uint32_t dataFormat;
    } const cases[] = {
        {"best", "color", false, kDataFormatRGBW32},       // the colour mode's own format
        {"draft", "grayscale", false, kDataFormatRGBW32},  // no own format: the generic one
        {"normal", "grayscale", false, kDataFormatGray8},
        {"normal", "color", false, kDataFormatXRGB32},  // 24-bit RGB widened
        {"normal", "color", true, kDataFormatRGB24},    // kept while brightening
        {"normal", "sepia", false, kDataFormatXRGB32},  // own code without a format
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.quality) + " " + c.colorMode);
        JobModel job = Job("matte", c.quality, nullptr, c.colorMode);
        job.Flag("QVBrightwakeIsActive", c.brightwake);
        auto server = job.Server();
        Owned<IRasterFormat> format(info_->GetJobRasterFormat(server.Get()), false);
        // A failed ASSERT leaves the whole test, not just this round of the loop, so later rows
        // would not run. It is needed because the next line dereferences the pointer.
        ASSERT_NE(format.Get(), nullptr);
        EXPECT_EQ(format->GetDataFormat(), c.dataFormat);
    }
    auto noMode = Job("matte", "photo").Server();
    EXPECT_THROW(info_->GetJobRasterFormat(noMode.Get()), trvutils::AQVNotFoundException);
}

// Only the extraction flag depends on the pens. In the four non-RGB rows, K reduction and the
// accuracy of 0.75 stay the same while the pen configuration changes.
TEST_F(JobQueries, BlackExtractionNeedsABlackPlane)
{
    struct Case {
        char const* quality;
        char const* pen;
        bool extraction;
        bool reducesK;
        double accuracy;
    } const cases[] = {
        {"best", "black-and-color", true, true, 0.75},
        {"best", "color-only", false, true, 0.75},  // its child says nothing: false
        {"best", "unplaced", false, true, 0.75},    // its child says no
        {"draft", nullptr, true, true, 0.75},       // the mapped mode, default pens
        // An RGB job never extracts, whatever the node says.
        {"normal", "black-and-color", false, false, 0.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.quality) + " " + (c.pen != nullptr ? c.pen : "(default)"));
        // The colour mode is "color" throughout, leaving quality and pens as the only variables.
        auto server = Job("matte", c.quality, c.pen, "color").Server();
        EXPECT_EQ(info_->IsBlackExtractionEnabled(server.Get()), c.extraction);
        EXPECT_EQ(info_->ReducesKChannel(server.Get()), c.reducesK);
        // Compares in single precision with a small tolerance; the expected values, 0.75 and 0.0,
        // are exact in binary anyway.
        EXPECT_FLOAT_EQ(info_->GetBlackExtractionAccuracy(server.Get()), c.accuracy);
    }
}

// Three outcomes to keep apart: a listed paper and quality give their value, an unset quality
// gives 0, and a set quality without an entry throws. "draft" throws although its print mode is
// "best", which has the value 8.
TEST_F(JobQueries, KFortificationOfThePaperTypeAndQuality)
{
    auto best = Job("matte", "best").Server();
    EXPECT_EQ(info_->GetKFortification(best.Get()), 8);
    auto unset = Job("matte", nullptr).Server();
    EXPECT_EQ(info_->GetKFortification(unset.Get()), 0);
    // The quality itself is the key, not the mode it maps to.
    auto draft = Job("matte", "draft").Server();
    EXPECT_THROW(info_->GetKFortification(draft.Get()), trvutils::AQVNotFoundException);
    auto glossy = Job("glossy", "best").Server();
    EXPECT_THROW(info_->GetKFortification(glossy.Get()), trvutils::AQVNotFoundException);
    auto noMedia = Job(nullptr, "best").Server();
    EXPECT_THROW(info_->GetKFortification(noMedia.Get()), trvutils::AQVBadParameterException);
}

// Without a pen setting the model's default, "black-and-color", is used. A name the model doesn't
// know gives a null pointer and no exception, so callers have to check the result.
TEST_F(JobQueries, PenConfigurationOfTheJob)
{
    struct Case {
        char const* pen;
        char const* found;
    } const cases[] = {
        {"color-only", "color-only"},
        {nullptr, "black-and-color"},
        {"photo-pens", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pen != nullptr ? c.pen : "(default)");
        auto server = Job("matte", "normal", c.pen).Server();
        // The result is held in an Owned, whereas the pointers found through the registry in the
        // cartridge tests are used without one.
        Owned<IPensConfig> config(info_->GetJobPensConfig(server.Get()), false);
        if (c.found == nullptr) {
            EXPECT_EQ(config.Get(), nullptr);
            continue;
        }
        ASSERT_NE(config.Get(), nullptr);
        EXPECT_EQ(Text(config->GetName()), c.found);
    }
}

// Checks the printer codes for named and custom media. "matte" is 20 and "glossy" is 21, so
// "my-discs", made from "glossy", is also 21 but still reports its own device ID "31".
TEST_F(JobQueries, PaperAndMediaCodes)
{
    JobModel job = Job("matte", "normal");
    job.PaperSize("QVPhysicalPaperSize", "disc-120", {0, 0, 340, 340});
    auto server = job.Server();
    EXPECT_EQ(info_->GetJobPCLMediaType(server.Get()), 20);
    EXPECT_EQ(Text(info_->GetJobPaperTypeCodeName(server.Get())), "7");
    EXPECT_EQ(info_->GetJobPaperSizePCLCode(server.Get()), 98);

    // A custom paper type answers for the type it was made from; a custom
    // size is 101 whatever it is.
    JobModel custom;
    custom.PaperType("my-discs", "31", "glossy");
    custom.PaperSize("QVPhysicalPaperSize", "custom", {0, 0, 100, 100});
    auto customServer = custom.Server();
    EXPECT_EQ(info_->GetJobPCLMediaType(customServer.Get()), 21);
    EXPECT_EQ(Text(info_->GetJobPaperTypeCodeName(customServer.Get())), "31");
    EXPECT_EQ(info_->GetJobPaperSizePCLCode(customServer.Get()), 101);

    // A size that is neither listed nor named "custom" has no code to fall back on, so the query
    // throws.
    JobModel unknown;
    unknown.PaperSize("QVPhysicalPaperSize", "disc-60", {0, 0, 100, 100});
    auto unknownServer = unknown.Server();
    EXPECT_THROW(info_->GetJobPaperSizePCLCode(unknownServer.Get()), trvutils::AQVNotFoundException);
}

// Points become pixels by resolution / 72, so the page is 108 × 600 / 72 = 900 high and 72 × 300 /
// 72 = 300 wide. Full bleed adds overspray on both sides: (36 + 36) / 2400 × 600 = 18 down and (24
// + 24) / 2400 × 300 = 6 across, giving 918 and 306. Without it only the top and left skip count:
// 12 / 2400 × 600 = 3 and 6 / 2400 × 300 = 0.75.
TEST_F(JobQueries, PagePixelRectanglesGrowByOversprayOrExtraSkip)
{
    // disc-120: overspray top 36, left 24, bottom 36, right 24; extra skip
    // top 12, left 6 (1/2400 inch). The page is 108 points high, 72 wide.
    PMResolution const resolution = {300, 600};
    struct Case {
        long long oversprayScale;
        bool fullBleed;
        double bottom, right;  // of the job's rectangle
        std::uint64_t height;
    } const cases[] = {
        {0, true, 918, 306, 918},
        {2, true, 913.5, 303.75, 913},  // "less": top × 0.5, left × 0.25
        {4, true, 918, 306, 918},       // no such scale
        {0, false, 903, 300.75, 903},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.oversprayScale);
        JobModel job;
        // The page starts at 10, 20 rather than at the origin, to show that both rectangles are
        // moved to 0, 0 and only the size counts.
        job.PaperSize("QVPhysicalPaperSize", "disc-120", {10, 20, 118, 92}, c.fullBleed);
        job.Number("QVOversprayScaling", c.oversprayScale);
        auto server = job.Server();
        PMRect const page = info_->GetPagePixelRect(server.Get(), resolution);
        EXPECT_EQ(page.top, 0);
        EXPECT_EQ(page.left, 0);
        EXPECT_DOUBLE_EQ(page.bottom, 900);
        EXPECT_DOUBLE_EQ(page.right, 300);
        PMRect const rect = info_->GetJobPixelRect(server.Get(), resolution, c.fullBleed);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.left, 0);
        EXPECT_DOUBLE_EQ(rect.bottom, c.bottom);
        EXPECT_DOUBLE_EQ(rect.right, c.right);
        // Unlike GetJobPixelRect, this takes no full bleed argument; its expected height follows
        // the paper size's own FullBleed attribute.
        EXPECT_EQ(info_->GetJobPixelHeight(server.Get(), resolution), c.height);
    }

    // A fraction of a pixel is dropped; a page upside down has no height.
    JobModel fraction;
    fraction.PaperSize("QVPhysicalPaperSize", "disc-120", {0, 0, 108, 72});
    auto fractionServer = fraction.Server();
    // 108 points at 300 dpi are 450 pixels, and the top skip adds 12 / 2400 × 300 = 1.5, so 451.5
    // is cut to 451.
    EXPECT_EQ(info_->GetJobPixelHeight(fractionServer.Get(), {300, 300}), 451u);
    JobModel inverted;
    inverted.PaperSize("QVPhysicalPaperSize", "disc-120", {200, 0, 0, 72});
    auto invertedServer = inverted.Server();
    // The result is unsigned, so a negative height has to become 0 and not wrap round to a huge
    // number.
    EXPECT_EQ(info_->GetJobPixelHeight(invertedServer.Get(), {300, 300}), 0u);
}

// The larger of the two ratios is used, so that the enlarged page reaches the overspray edge in
// both directions. A side of length 0 is left out, which avoids dividing by it; with both sides 0
// the scale stays 1.
TEST_F(JobQueries, BorderlessScaleCoversTheOverspray)
{
    struct Case {
        char const* name;
        PMRect page;
        bool manual;
        double scale;
    } const cases[] = {
        // 2400 x 3600 pixels at 2400 dpi: max(2448 / 2400, 3672 / 3600).
        {"overspray", {0, 0, 108, 72}, false, 1.02},
        {"no width", {0, 0, 108, 0}, false, (3600.0 + 72) / 3600},
        {"empty page", {0, 0, 0, 0}, false, 1.0},
        // Manual: the selected page is 100 x 100 points; the overspray adds
        // 48 × 0.03 points to the width and 72 × 0.03 to the height, so
        // max((108 + 2.16) / 100, (72 + 1.44) / 100).
        {"manual", {0, 0, 108, 72}, true, 1.1016},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        JobModel job;
        job.PaperSize("QVPhysicalPaperSize", "disc-120", c.page);
        // Present in each case, but only the manual row's expected value uses it. There 0.03 is 72
        // / 2400, the points in one overspray unit, and the height decides: 110.16 / 100 against
        // 73.44 / 100.
        job.PaperSize("QVSelectedPhysicalPaperSize", "disc-120", {0, 0, 100, 100});
        job.Flag("QVManualBorderless", c.manual);
        auto server = job.Server();
        // The ratios aren't exact in binary, so a tiny tolerance replaces exact equality.
        EXPECT_NEAR(info_->GetBorderlessScale(server.Get()), c.scale, 1e-12);
    }
}

// A null server must be refused with the bad parameter exception, before anything is read through
// it.
TEST_F(JobQueries, EveryJobQueryRefusesAMissingServer)
{
    using Query = std::function<void(IPrinterInformation&)>;
    // Declared ahead of the array because two of the lambdas capture it by reference.
    PMResolution const r = {300, 300};
    Query const queries[] = {
        [](IPrinterInformation& i) { i.GetInputResolution(nullptr); },
        [](IPrinterInformation& i) { i.GetLevelsPerColorCMY(nullptr); },
        [](IPrinterInformation& i) { i.GetJobAdjustedPrintMode(nullptr); },
        [](IPrinterInformation& i) { i.GetJobRasterFormat(nullptr); },
        [](IPrinterInformation& i) { i.IsBlackExtractionEnabled(nullptr); },
        [](IPrinterInformation& i) { i.GetJobPensConfig(nullptr); },
        [](IPrinterInformation& i) { i.GetJobPaperTypeCodeName(nullptr); },
        [](IPrinterInformation& i) { i.GetBorderlessScale(nullptr); },
        [&](IPrinterInformation& i) { i.GetJobPixelRect(nullptr, r, true); },
        [&](IPrinterInformation& i) { i.GetJobPixelHeight(nullptr, r); },
        [](IPrinterInformation& i) { i.GetKFortification(nullptr); },
        [](IPrinterInformation& i) { i.GetJobInputRGBResolution(nullptr); },
    };
    // Return values are dropped by the lambdas, which is enough since each call is expected to
    // throw before it returns one.
    for (Query const& query : queries)
        EXPECT_THROW(query(*info_), trvutils::AQVBadParameterException);
}

}  // namespace
