#include <legacystatus/ARasterPageJobParameters.h>

#include <frontend/ACupsOptions.h>
#include <frontend/AJob.h>
#include <modeljob/ModelJob.h>
#include <testsupport/TreePaths.h>

#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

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
        page.SetJobParameters(job, *model.settings.Get(), *model.info.Get());
        EXPECT_EQ(page.GetJobID(), 42);
        EXPECT_EQ(page.GetPageNumber(), 0u);
        EXPECT_EQ(page.GetOsselTolerance(), c.expected);
    }
}

}  // namespace
