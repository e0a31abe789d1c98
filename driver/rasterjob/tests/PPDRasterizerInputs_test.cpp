// The rasterizer's options from the queue's PPD and the job's options alone,
// against the options the model gives the same jobs (as the driver prints
// them with the shipped model).
#include <rasterjob/PreFilterOptions.h>

#include <frontend/ACupsOptions.h>
#include <testsupport/TreePaths.h>

#include <gtest/gtest.h>

#include <cups/ppd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using PPD = std::unique_ptr<ppd_file_t, void (*)(ppd_file_t*)>;

std::string ShippedPPDText()
{
    std::ifstream in(testsupport::SourcePath("tools/trv-ppd/varnholt-quenby.ppd"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

PPD OpenText(std::string const& text)
{
    char name[] = "/tmp/rasterizer-ppd-XXXXXX";
    int const fd = ::mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    PPD ppd(ppdOpenFile(name), [](ppd_file_t* p) { ppdClose(p); });
    ::unlink(name);
    return ppd;
}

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
    PPD const ppd = OpenText(ShippedPPDText());
    ASSERT_NE(ppd.get(), nullptr);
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
        EXPECT_EQ(Told(ppd.get(), c.job), c.told);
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
    PPD const ppd = OpenText(older);
    ASSERT_NE(ppd.get(), nullptr);
    for (char const* job : {"", "OutputMode=best", "MediaType=disc-glossy OutputMode=best"}) {
        SCOPED_TRACE(job);
        EXPECT_EQ(Told(ppd.get(), job), "");
    }
    EXPECT_FALSE(ReadPPDRasterizerInputs(nullptr, ACupsOptions()));
}

}  // namespace
