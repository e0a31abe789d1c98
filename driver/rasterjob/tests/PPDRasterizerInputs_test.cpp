// The rasterizer's options from the queue's PPD and the job's options alone,
// against the options the model gives the same jobs (as the driver prints
// them with the shipped model).
#include <rasterjob/PreFilterOptions.h>

#include <frontend/ACupsOptions.h>

#include "support/ShippedPPD.h"
#include "support/TextPPD.h"

#include <gtest/gtest.h>

#include <cups/ppd.h>

#include <optional>
#include <sstream>
#include <string>

namespace {

using rasterjob_test::ShippedPPDText;
using rasterjob_test::TextPPD;

// The options the rasterizer is started with, as the driver writes them
// (sorted by name); empty when the PPD does not give them.
std::string Told(ppd_file_t* ppd, char const* jobOptions)
{
    ACupsOptions options{trvutils::AQVString(jobOptions)};
    std::optional<RasterizerInputs> const in = ReadPPDRasterizerInputs(ppd, options);
    if (!in)
        return {};
    ACupsOptions told;
    SetRasterizerOptions(*in, told);
    return told.GetStringRepresentation().GetUTF8String();
}

TEST(PPDRasterizerInputs, AsTheModelGivesThem)
{
    TextPPD const ppd(ShippedPPDText());
    ASSERT_NE(ppd.Get(), nullptr);
    std::string const colour = "AP_ColorMatchingMode=\"AP_VendorColorMatching\" APCustomColorMatchingProfile=\"sRGB\" "
                               "ColorModel=\"RGB\" cupsBorderlessScalingFactor=\"1.0000\" ";
    struct Case {
        char const* job;
        std::string told;  // the driver's own from the model, "" for none
    };
    for (Case const& c : {
             Case{"", colour + "media=\"Disc120mm\" Resolution=\"600x600dpi\" TRVICCProfileId2=\"b\" "},
             Case{"OutputMode=best",
                  colour + "media=\"Disc120mm\" Resolution=\"1200x1200dpi\" TRVICCProfileId2=\"b\" "},
             // The rules print glossy at normal quality as matte.
             Case{"MediaType=disc-glossy",
                  colour + "media=\"Disc120mm\" Resolution=\"600x600dpi\" TRVICCProfileId2=\"b\" "},
             Case{"MediaType=disc-glossy OutputMode=best",
                  colour + "media=\"Disc120mm\" Resolution=\"1200x1200dpi\" TRVICCProfileId2=\"c\" "},
             Case{"PageSize=Disc80mm", colour + "media=\"Disc80mm\" Resolution=\"600x600dpi\" TRVICCProfileId2=\"b\" "},
             Case{"media=Disc80mm", colour + "media=\"Disc80mm\" Resolution=\"600x600dpi\" TRVICCProfileId2=\"b\" "},
             Case{"TRVColorMode=grayscale OutputMode=best",
                  "ColorModel=\"RGB\" cupsBorderlessScalingFactor=\"1.0000\" media=\"Disc120mm\" "
                  "Resolution=\"1200x1200dpi\" TRVICCProfileId2=\"b\" "},
             // What only the model answers.
             Case{"media=Custom.80x80mm", ""},
             Case{"PageSize=Disc80mm media=Disc120mm", ""},
             Case{"OutputMode=draft", ""},
             Case{"MediaType=disc-foil", ""},
         }) {
        SCOPED_TRACE(c.job);
        EXPECT_EQ(Told(ppd.Get(), c.job), c.told);
    }
}

// A queue whose PPD was written before the PPD said the rasterizer's
// options: the rasterizer waits for the model.
TEST(PPDRasterizerInputs, NoneFromAnOlderPPD)
{
    std::istringstream lines(ShippedPPDText());
    std::string older;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("*TRVRasterizerOptions", 0) != 0)
            older += line + "\n";
    }
    TextPPD const ppd(older);
    ASSERT_NE(ppd.Get(), nullptr);
    for (char const* job : {"", "OutputMode=best", "MediaType=disc-glossy OutputMode=best"}) {
        SCOPED_TRACE(job);
        EXPECT_EQ(Told(ppd.Get(), job), "");
    }
    EXPECT_FALSE(ReadPPDRasterizerInputs(nullptr, ACupsOptions()));
}

}  // namespace
