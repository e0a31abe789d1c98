// The options of the two pre-filter programs, as tables of job situations.
#include <rasterjob/PreFilterOptions.h>

#include <frontend/ACupsOptions.h>

#include "support/TextPPD.h"

#include <gtest/gtest.h>

#include <cups/ppd.h>

#include <algorithm>

#include <map>
#include <string>

namespace {

using Options = std::map<std::string, std::string>;

// Collects the options into a map, so comparisons do not depend on the order in which they were
// set, and an unexpected extra option makes them fail.
Options Read(ACupsOptions const& options)
{
    struct Collect : ICupsOptionsFunctor {
        Options all;
        void operator()(trvutils::AQVString const& name, trvutils::AQVString const& value) override
        {
            all[name.GetUTF8String()] = value.GetUTF8String();
        }
    } collect;
    options.ForEach(collect);
    return collect.all;
}

// The starting point that each rasterizer case changes in one respect. It sets no system version,
// full bleed or profile qualifier, so none of the options that depend on them appear in the base
// expectation.
RasterizerInputs Letter()
{
    RasterizerInputs in;
    in.horizontalDpi = 600;
    // Told as 1200, so the fraction is cut off; rounding would give 1201.
    in.verticalDpi = 1200.7;
    // The edges run top, left, bottom, right: the width is the fourth less the second, here 612,
    // and the height the third less the first, here 792. A named paper is told by its PPD name, so
    // these numbers matter only once customPaper is set.
    in.paperRect = {0, 0, 792, 612};
    in.paperPPDName = "Disc120";
    in.rasterFormatName = "RasterFormat_RGB24";
    in.colorModel = "RGB";
    in.amcColorModeType = "genericRGB";
    in.colorMatching = "AP_ApplicationColorMatching";
    return in;
}

struct RasterizerCase {
    char const* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one works on a fresh copy from Letter(), so cases cannot affect one another.
    void (*change)(RasterizerInputs&);
    Options expected;  // options beside the job's own "copies"
};

TEST(RasterizerOptions, FollowTheJobSettings)
{
    Options const base{{"Resolution", "600x1200dpi"}, {"media", "Disc120"}, {"ColorModel", "RGB"}};
    // Lays the case's own options over the base. A key already there is replaced, which is how the
    // custom papers change media without listing the rest.
    auto with = [&](Options extra) {
        Options all = base;
        for (auto const& [k, v] : extra)
            all[k] = v;
        return all;
    };
    RasterizerCase const cases[] = {
        {"a named paper: its PPD name; the horizontal resolution first", [](RasterizerInputs&) {}, base},
        {"a custom paper of 360 x 360 points",
         [](RasterizerInputs& in) {
             in.customPaper = true;
             // The origin is negative, so the far edges alone would give 355 x 350. The
             // differences give 355 + 5 = 360 wide and 350 + 10 = 360 high.
             in.paperRect = {-10, -5, 350, 355};
         },
         with({{"media", "Custom.360.00x360.00"}})},
        {"a custom paper that is not square: width first",
         [](RasterizerInputs& in) {
             in.customPaper = true;
             // Width 300.25 comes before height 200.5, although the height's edge stands first in
             // the rectangle.
             in.paperRect = {0, 0, 200.5, 300.25};
         },
         with({{"media", "Custom.300.25x200.50"}})},
        {"10.5: duplex options by tumble mode",
         [](RasterizerInputs& in) {
             in.systemVersion = 0x1058;
             in.tumbleMode = 2;
         },
         with({{"QVDuplex", "QVDuplexOnSide"}, {"sides", "two-sided-short-edge"}})},
        {"10.5: any other tumble mode is one-sided",
         [](RasterizerInputs& in) {
             in.systemVersion = 0x1059;
             in.tumbleMode = 7;
         },
         with({{"QVDuplex", "Off"}, {"sides", "one-sided"}})},
        {"borderless: the scaling factor with four decimals",
         [](RasterizerInputs& in) {
             in.fullBleed = true;
             // The value lies exactly halfway between 1.0312 and 1.0313 and is exact in binary, so
             // printing four decimals rounds it to the even digit, 1.0312.
             in.borderlessScaling = 1.03125;
         },
         with({{"cupsBorderlessScalingFactor", "1.0312"}})},
        {"a managed colour type: the profile qualifier",
         [](RasterizerInputs& in) {
             // The qualifier is told only for this type; the base's "genericRGB" gives no profile
             // option.
             in.amcColorModeType = "profile";
             in.profileQualifier = "QuenbyDiscMatte";
         },
         with({{"TRVICCProfileId2", "QuenbyDiscMatte"}})},
        {"grayscale with colour options 3: AdobeRGB matching",
         [](RasterizerInputs& in) {
             // The vendor mode is needed for the custom profile to be written at all. The colour
             // options id then picks it: 3 gives AdobeRGB here, and 1 gives sRGB in the next case.
             in.colorMatching = "AP_VendorColorMatching";
             in.colorMode = "grayscale";
             in.colorOptionsId = 3;
         },
         with({{"AP_ColorMatchingMode", "AP_VendorColorMatching"}, {"APCustomColorMatchingProfile", "AdobeRGB"}})},
        {"grayscale with colour options 1: sRGB matching",
         [](RasterizerInputs& in) {
             in.colorMatching = "AP_VendorColorMatching";
             in.colorMode = "grayscale";
             in.colorOptionsId = 1;
         },
         with({{"AP_ColorMatchingMode", "AP_VendorColorMatching"}, {"APCustomColorMatchingProfile", "sRGB"}})},
        {"application colour matching leaves the matching options alone",
         [](RasterizerInputs& in) { in.colorMode = "tintevar"; }, base},
    };
    for (RasterizerCase const& c : cases) {
        SCOPED_TRACE(c.name);
        RasterizerInputs in = Letter();
        c.change(in);
        // The two options with the com.qv.print.PrintSettingsST prefix are in none of the expected
        // maps, so SetRasterizerOptions has to remove them while it keeps copies.
        ACupsOptions options(trvutils::AQVString(
            "copies=1 com.qv.print.PrintSettingsST.QVPrintQuality=best com.qv.print.PrintSettingsST.x=1"));
        SetRasterizerOptions(in, options);
        Options expected = c.expected;
        expected["copies"] = "1";
        EXPECT_EQ(Read(options), expected);
    }
}

// The matching mode is already among the job's options here, so it is not enough to leave it
// unset: it has to be taken out.
TEST(RasterizerOptions, ColorsyncDropsTheVendorMatchingMode)
{
    RasterizerInputs in = Letter();
    in.colorMatching = "AP_VendorColorMatching";
    in.colorMode = "colorsync";
    ACupsOptions options(trvutils::AQVString("AP_ColorMatchingMode=AP_VendorColorMatching"));
    SetRasterizerOptions(in, options);
    EXPECT_FALSE(options.Has(trvutils::AQVString("AP_ColorMatchingMode")));
}

// Inputs that give the imager program nothing to do. Each case switches on what it needs, so a
// true result can be traced to that one change.
ImagerInputs AllOff()
{
    ImagerInputs in;
    in.enhancements = {"off", "off", "off", "off", "off", "off"};
    in.printQuality = "best";
    in.imagerClass = "AImager";
    in.amcColorModeType = "genericRGB";
    // Set for all cases, but told as QVICCProfileId only when the colour type is "profile".
    in.profileId = 7;
    return in;
}

struct ImagerCase {
    char const* name;
    void (*change)(ImagerInputs&);
    // The expected return value of SetImagerOptions. The options are compared only when it is
    // true, since otherwise the program is not started and its options do not matter.
    bool runs;
    Options expected;
};

TEST(ImagerOptions, OnlyWhenThereIsSomethingToDo)
{
    // One enhancement that is on brings the whole group: the five that are off are written too,
    // along with the quality, the imager class and the compression. Black extraction or the fix
    // alone brings none of these.
    Options const enhanced{{"OutputMode", "best"},   {"MHCompression", "true"},
                           {"QVImager", "AImager"},  {"QVBrightwakeIsActive", "false"},
                           {"QVDigitalFlash", "on"}, {"QVContrastEnhance", "off"},
                           {"QVSmoothing", "off"},   {"QVSharpness", "off"},
                           {"QVPellucine", "off"},   {"QVRedEye", "off"}};
    ImagerCase const cases[] = {
        {"every enhancement off, no black extraction, no fix: the program is dropped", [](ImagerInputs&) {}, false, {}},
        {"one enhancement on",
         [](ImagerInputs& in) {
             // The first entry is the one told as QVDigitalFlash.
             in.enhancements[0] = "on";
             in.compression = true;
         },
         true, enhanced},
        {"black extraction alone, with a profile",
         [](ImagerInputs& in) {
             in.blackExtraction = true;
             // Told with two decimals, so 0.755 becomes "0.76". The next case leaves the accuracy
             // unset, and the option is then missing altogether.
             in.blackExtractionAccuracy = 0.755;
             in.amcColorModeType = "profile";
         },
         true,
         {{"QVSmartBlackExtraction", "true"}, {"QVBlackExtractionAccuracy", "0.76"}, {"QVICCProfileId", "7"}}},
        {"black extraction without a readable accuracy",
         [](ImagerInputs& in) { in.blackExtraction = true; },
         true,
         {{"QVSmartBlackExtraction", "true"}}},
        {"the image-over-black fix",
         [](ImagerInputs& in) { in.imageOverBlackFix = true; },
         true,
         {{"QVFixImageOverBlackIssue", "true"}}},
    };
    for (ImagerCase const& c : cases) {
        SCOPED_TRACE(c.name);
        ImagerInputs in = AllOff();
        c.change(in);
        // Neither option is in the expected maps: the imager gets only its own options, not what
        // the job's list held before.
        ACupsOptions options(trvutils::AQVString("copies=1 media=Disc120"));
        EXPECT_EQ(SetImagerOptions(in, options), c.runs);
        if (c.runs) {
            EXPECT_EQ(Read(options), c.expected);
        }
    }
}

}  // namespace

namespace {

// The queue PPD's resolution choices as the rasterizer is told them.
TEST(PreFilterOptions, ResolutionByTheQueuePPDsOwnName)
{
    // A square resolution is shortened only when the PPD has the short name and not the long one:
    // "600x600dpi" becomes "600dpi" for the first queue and stays for the second. Unequal numbers,
    // a choice the PPD lacks, a trailing character and a PPD without a Resolution option all leave
    // the asked text alone.
    struct Case {
        char const* choices;  // the PPD's Resolution choices
        char const* asked;
        char const* told;
    };
    for (Case const& c :
         {Case{"300dpi 600dpi 1200dpi", "600x600dpi", "600dpi"},
          Case{"600x600dpi 1200x1200dpi", "600x600dpi", "600x600dpi"},
          Case{"300dpi 600dpi", "600x1200dpi", "600x1200dpi"}, Case{"300dpi 600dpi", "1200x1200dpi", "1200x1200dpi"},
          Case{"300dpi 600dpi", "600x600dpix", "600x600dpix"}, Case{"", "600x600dpi", "600x600dpi"}}) {
        SCOPED_TRACE(std::string(c.choices) + " / " + c.asked);
        std::string text = "*PPD-Adobe: \"4.3\"\n";
        std::string choices = c.choices;
        if (!choices.empty()) {
            text +=
                "*OpenUI *Resolution/Resolution: PickOne\n*DefaultResolution: " + choices.substr(0, choices.find(' ')) +
                "\n";
            // Walks the choices separated by single spaces and writes one PPD line for each.
            for (std::size_t at = 0; at < choices.size();) {
                // For the last choice find gives npos, and the limit turns that into the text's
                // length. In "300dpi 600dpi" the ends are 6 and 13, and the position then becomes
                // 14, past the end. Without the limit, npos + 1 would wrap to 0 and the loop would
                // start over.
                std::size_t const end = std::min(choices.find(' ', at), choices.size());
                text += "*Resolution " + choices.substr(at, end - at) + "/R: \"\"\n";
                at = end + 1;
            }
            text += "*CloseUI: *Resolution\n";
        }
        rasterjob_test::TextPPD const queue(text);
        ppd_file_t* const ppd = queue.Get();
        ASSERT_NE(ppd, nullptr);
        ACupsOptions options;
        options.Set("Resolution", c.asked);
        NameResolutionAsQueue(ppd, options);
        EXPECT_STREQ(options.Get("Resolution"), c.told);
    }
}

}  // namespace
