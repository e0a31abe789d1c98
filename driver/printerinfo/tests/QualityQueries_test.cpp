/*
 * Checks the queries that depend on print quality: resolutions per media and quality, the mapping
 * of one quality to another, numeric codes, and the lists of names. Mapping is a separate step:
 * the resolution getters take the quality literally, so a caller with a mapped quality has to go
 * through GetMappedPrintQuality first. Some list queries replace the caller's set while one adds
 * to it, and both behaviours are fixed here.
 */
#include <printerinfo/IPrinterInformation.h>

#include "PrinterInfoTestSupport.h"

#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

using namespace printerinfo_test;
using trvutils::AQVString;

namespace {

class QualityQueries : public PrinterInfoFixture, public ::testing::Test {};

TEST_F(QualityQueries, ResolutionsPerMediaAndQuality)
{
    struct Case {
        char const* media;
        char const* quality;
        // Each pair is horizontal, then vertical resolution. The first row has different values
        // for K and for the colours, so a mix-up of the getters would be seen.
        double in[2], inK[2], outCMY[2];
    } const cases[] = {
        {"matte", "normal", {600, 300}, {600, 600}, {600, 300}},
        {"matte", "best", {1200, 1200}, {1200, 1200}, {1200, 1200}},
        {"glossy", "best", {1200, 1200}, {1200, 1200}, {1200, 1200}},  // through the model's link
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " " + c.quality);
        PMResolution r = info_->GetInputResolutionFor(c.media, c.quality, "");
        EXPECT_EQ(r.hRes, c.in[0]);
        EXPECT_EQ(r.vRes, c.in[1]);
        r = info_->GetInputKResolutionFor(c.media, c.quality, "");
        EXPECT_EQ(r.hRes, c.inK[0]);
        EXPECT_EQ(r.vRes, c.inK[1]);
        r = info_->GetOutputCMYResolutionFor(c.media, c.quality, "");
        EXPECT_EQ(r.hRes, c.outCMY[0]);
        EXPECT_EQ(r.vRes, c.outCMY[1]);
    }
    // A known media without this quality is not-found, while an empty media name is rejected as a
    // bad parameter.
    EXPECT_THROW(info_->GetInputResolutionFor("glossy", "normal", ""), trvutils::AQVNotFoundException);
    EXPECT_THROW(info_->GetInputResolutionFor("", "normal", ""), trvutils::AQVBadParameterException);
    // The explicit lookups do not follow a mapping.
    EXPECT_THROW(info_->GetInputResolutionFor("matte", "draft", ""), trvutils::AQVNotFoundException);
}

TEST_F(QualityQueries, MappedPrintQualityTakesOneStep)
{
    // "draft" becomes "best" and the search stops there. A quality without an available mapping,
    // or an unknown media, gives back the quality that was passed in and no exception.
    EXPECT_EQ(Text(info_->GetMappedPrintQuality("matte", "draft", "")), "best");
    // "best" maps to "normal" only through an unavailable element.
    EXPECT_EQ(Text(info_->GetMappedPrintQuality("matte", "best", "")), "best");
    EXPECT_EQ(Text(info_->GetMappedPrintQuality("matte", "photo", "")), "photo");
    EXPECT_EQ(Text(info_->GetMappedPrintQuality("no-such-media", "best", "")), "best");
}

TEST_F(QualityQueries, ResolutionPathUsesThePCLMediaType)
{
    // The path is built from the number, not from the media name: "glossy" has PCL media type 21,
    // which ends up in the element name "media-type-type-number-21". The pen configuration does
    // not appear in this path.
    EXPECT_EQ(info_->GetPCLMediaType("glossy"), 21);
    EXPECT_EQ(Text(info_->GetResolutionPath("glossy", "best", "color-only").GetPath()),
              "renderer-info resolutions media-type-type-number-21 best");
}

TEST_F(QualityQueries, QualityCodesAndLists)
{
    NameSet names;
    info_->GetPrintQualityNames(names);
    EXPECT_EQ(Text(names), (std::vector<std::string>{"best", "normal"}));
    // The second call must give the same two names as the one that filled the cache.
    info_->GetPrintQualityNames(names);  // from the cache
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(info_->GetQualityMode("best"), 1);
    EXPECT_EQ(info_->GetRenderModeQuality("normal"), 1);
    EXPECT_EQ(Text(info_->GetPDLQualityCommand("normal")), "pdl-quality-normal");
    // An empty command covers both a quality without a command and an unknown quality. The numeric
    // getters have no such neutral answer, so GetQualityMode throws for "missing".
    EXPECT_EQ(Text(info_->GetPDLQualityCommand("best")), "");
    EXPECT_EQ(Text(info_->GetPDLQualityCommand("missing")), "");
    EXPECT_THROW(info_->GetQualityMode("missing"), trvutils::AQVNotFoundException);
    EXPECT_THROW(info_->GetNUVELQualityForPrintQuality(), trvutils::AQVInternalException);

    // This query adds to the set, so "kept" has to remain. The ones after it replace the content:
    // nothing of the quality names is left in names.
    NameSet forType{"kept"};
    info_->GetPrintQualitiesForPaperType("glossy", forType);
    EXPECT_EQ(Text(forType), (std::vector<std::string>{"best", "kept"}));
    info_->GetColorModeNames(names);
    EXPECT_EQ(Text(names), (std::vector<std::string>{"color", "grayscale"}));
    info_->GetPenConfigurationNames(names);
    EXPECT_EQ(Text(names), (std::vector<std::string>{"black-and-color", "color-only", "unplaced"}));
}

TEST_F(QualityQueries, ReportedOutputResolution)
{
    AQVString text("unchanged");
    // Two settings replace the text, while a list of one leaves it as it was. The empty media and
    // quality are accepted here, unlike in the resolution getters.
    info_->GetReportedOutputResolution("", "", {"best", "1200"}, text);
    EXPECT_EQ(Text(text), "1200x1200dpi");
    text = "unchanged";
    info_->GetReportedOutputResolution("", "", {"best"}, text);
    EXPECT_EQ(Text(text), "unchanged");
}

}  // namespace
