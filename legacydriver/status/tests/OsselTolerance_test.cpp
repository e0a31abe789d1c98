#include <legacystatus/ARasterPageJobParameters.h>

#include <frontend/ACupsOptions.h>
#include <frontend/AJob.h>
#include <modeljob/ModelJob.h>
#include <raster/IRasterFormat.h>
#include <render/IRenderer.h>
#include <testsupport/TreePaths.h>

#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

// A renderer that renders nothing; the job parameters ask it only what it
// wants of its bands.
class QuietRenderer : public IRenderer {
public:
    long Retain() override { return 1; }
    long Release() override { return 1; }
    void StartJob() override {}
    void EndJob() override {}
    void StartPage() override {}
    void EndPage() override {}
    void ProcessOneSystemBand(IRasterDataSource*) override {}
    void Cancel(bool) override {}
    void Init(IJobSettingsServer*, ICommandSender*, IPrinterInformation*, IPrinterStatus*,
              trvutils::ABundle const&) override
    {
    }
};

// One that wants its bands as they come and 8-pixel widths.
class CoarseRenderer : public QuietRenderer {
public:
    bool WantsWhiteInfo() const override { return false; }
    std::uint32_t GetWidthGranularity() const override { return 8; }
};

// Options as the scheduler hands them, through cupsParseOptions.
ACupsOptions Parsed(char const* text)
{
    cups_option_t* parsed = nullptr;
    int count = cupsParseOptions(text, 0, &parsed);
    ACupsOptions options;
    for (int i = 0; i < count; ++i)
        options.Set(parsed[i].name, parsed[i].value);
    cupsFreeOptions(count, parsed);
    return options;
}

TEST(OsselTolerance, ByQualityResolutionAndOption)
{
    struct Case {
        char const* options;
        double dpi;
        std::int32_t expected[5];  // qualities -1, 7, 8, 12, 13
    } const cases[] = {
        {"", 600, {127, 127, 50, 50, 22}},
        {"", 300, {63, 63, 24, 24, 12}},
        {"", 10, {2, 2, 0, 0, 2}},
        {"TRVD_FixOssel=true", 600, {10, 10, 18, 18, 18}},
        {"TRVD_FixOssel=true", 10, {10, 10, 18, 18, 18}},
        {"TRVD_FixOssel=True", 600, {127, 127, 50, 50, 22}},
        {"TRVD_FixOssel=yes copies=2", 300, {63, 63, 24, 24, 12}},
    };
    int const qualities[] = {-1, 7, 8, 12, 13};
    for (Case const& c : cases) {
        ACupsOptions options = Parsed(c.options);
        for (int i = 0; i < 5; ++i) {
            classic::ARasterPageJobParameters page;
            // The colour renderer works at half the converter's resolution here.
            page.SetJobParameters(options, 7, qualities[i], {c.dpi * 2, c.dpi * 2}, {c.dpi, c.dpi * 2});
            EXPECT_EQ(page.GetOsselTolerance(), c.expected[i])
                << "'" << c.options << "' " << c.dpi << " dpi, quality " << qualities[i];
        }
    }

    classic::ARasterPageJobParameters page;
    page.CountPage();
    page.SetJobParameters(Parsed(""), 42, 8, {600, 600}, {600, 600});
    EXPECT_EQ(page.GetPageNumber(), 0u);
    EXPECT_EQ(page.GetJobID(), 42);
    page.CountPage();
    page.CountPage();
    EXPECT_EQ(page.GetPageNumber(), 2u);
}

// A job of the shipped model: the quality mode of its print quality and its
// converter and colour resolutions decide the computed tolerance; the
// job's own option fixes it. Its colour renderer takes 600 dpi at normal quality, 1200 at best.
TEST(OsselTolerance, FromAJobOfTheShippedModel)
{
    struct Case {
        char const* quality;
        char const* options;
        std::int32_t expected;
    } const cases[] = {
        {"normal", "", 127},
        {"best", "", 255},
        {"normal", "TRVD_FixOssel=true", 10},
        {"best", "TRVD_FixOssel=True", 255},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.quality) + " '" + c.options + "'");
        std::string problem;
        ModelJob const model = LoadModelJob(testsupport::BuildPath("Platterline.bundle"), "Varnholt Quenby",
                                            {{"QVPrintQuality", c.quality}}, problem);
        ASSERT_EQ(problem, "");
        AJob job;
        job.SetJobId(42);
        job.SetOptions(Parsed(c.options));
        classic::ARasterPageJobParameters page;
        page.CountPage();
        page.SetJobParameters(job, *model.settings.Get(), *model.info.Get(), QuietRenderer());
        EXPECT_EQ(page.GetJobID(), 42);
        EXPECT_EQ(page.GetPageNumber(), 0u);
        EXPECT_EQ(page.GetOsselTolerance(), c.expected);
    }
}

// The rest of what a job of the shipped model gives its pages: its render
// modes put colour and black at the converter's resolution, its bands are
// 128 rows, its 120 mm disc has no extra skip nor overspray, and its
// description does not skip the Ossel compression.
TEST(OsselTolerance, JobParametersOfTheShippedModel)
{
    for (char const* quality : {"normal", "best"}) {
        SCOPED_TRACE(quality);
        std::string problem;
        ModelJob const model = LoadModelJob(testsupport::BuildPath("Platterline.bundle"), "Varnholt Quenby",
                                            {{"QVPrintQuality", quality}}, problem);
        ASSERT_EQ(problem, "");
        AJob job;
        job.SetJobId(7);
        job.SetOptions(Parsed(""));
        classic::ARasterPageJobParameters page;
        page.SetJobParameters(job, *model.settings.Get(), *model.info.Get(), QuietRenderer());
        EXPECT_TRUE(page.WantsWhiteInfo());
        EXPECT_EQ(page.GetWidthGranularity(), 1u);
        // Normal quality converts to colour alone, best with a black plane.
        bool const best = std::string(quality) == "best";
        EXPECT_EQ(page.GetRasterDataFormat(),
                  static_cast<std::uint32_t>(best ? IRasterFormat::kRGB24_K1 : IRasterFormat::kRGB24));
        EXPECT_TRUE(page.OsselApplies());
        double const dpi = best ? 1200 : 600;
        EXPECT_EQ(page.GetConverterResolution(), (std::array<double, 2>{dpi, dpi}));
        EXPECT_EQ(page.GetColorScale(), (std::array<double, 2>{1, 1}));
        EXPECT_EQ(page.GetBlackScale(), (std::array<double, 2>{1, 1}));
        EXPECT_EQ(page.GetBandHeight(), 128u);
        EXPECT_EQ(page.GetBandHeightMultiple(), 1u);
        PMRect const paper = page.GetPhysicalPaperRect();
        EXPECT_NEAR(paper.right - paper.left, 120 / 25.4 * 72, 0.5);
        EXPECT_NEAR(paper.bottom - paper.top, 120 / 25.4 * 72, 0.5);
        PMRect const pageRect = page.GetPhysicalPageRect();
        EXPECT_LE(pageRect.right - pageRect.left, paper.right - paper.left);
        EXPECT_GT(pageRect.right - pageRect.left, 0);
        for (PMRect const rect : {page.GetExtraSkip(), page.GetOverspray()})
            EXPECT_TRUE(rect.top == 0 && rect.left == 0 && rect.bottom == 0 && rect.right == 0);

        page.SetJobParameters(job, *model.settings.Get(), *model.info.Get(), CoarseRenderer());
        EXPECT_FALSE(page.WantsWhiteInfo());
        EXPECT_EQ(page.GetWidthGranularity(), 8u);
    }
}

}  // namespace
