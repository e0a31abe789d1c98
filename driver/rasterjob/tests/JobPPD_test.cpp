// The job's copy of the PPD: the job's choices as the profile qualifiers'
// defaults, the profiles qualified by the job's colour model and media type.
#include <rasterjob/JobPPD.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Profiles b and c leave their first two qualifiers empty, while Both has all three filled in.
// Only the third qualifier is named by a keyword; the first two fall to ColorModel and MediaType.
// The last default belongs to no qualifier and must stay untouched.
char const kPPD[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*cupsICCQualifier3: TRVICCProfileId2\n"
    "*cupsICCProfile ..b/Matte: \"/icc/Matte.icc\"\n"
    "*cupsICCProfile ..c/Glossy: \"/icc/Glossy.icc\"\n"
    "*cupsICCProfile RGB.disc-glossy.c/Both: \"/icc/Both.icc\"\n"
    "*OpenUI *MediaType/Media Type: PickOne\n"
    "*DefaultMediaType: disc-matte\n"
    "*MediaType disc-glossy/Glossy: \"\"\n"
    "*CloseUI: *MediaType\n"
    "*DefaultColorModel: RGB\n"
    "*ColorModel RGB/Color: \"<</cupsColorOrder 0/cupsColorSpace 1/cupsBitsPerColor 8>>setpagedevice\"\n"
    "*ColorModel RGBW/Color + W: \"<</cupsColorOrder 0/cupsColorSpace 17/cupsBitsPerColor 8>>setpagedevice\"\n"
    "*DefaultTRVICCProfileId2: None\n"
    "*DefaultOutputMode: normal\n";

// Makes the job's copy with a map in place of the job's options. A keyword that is not in the map
// gives an empty string, which leaves the PPD's default in place.
std::string Copy(std::map<std::string, std::string> const& choices, std::string const& ppd = kPPD)
{
    return JobPPDText(ppd, [&choices](std::string const& keyword) {
        auto const found = choices.find(keyword);
        return found != choices.end() ? found->second : std::string();
    });
}

TEST(JobPPD, TheJobsChoicesQualifyTheProfiles)
{
    struct Case {
        char const* name;
        std::map<std::string, std::string> choices;
        std::string defaults;
        std::string profiles;
    };
    // With disc-glossy and c asked for, "..c" becomes "RGB.disc-glossy.c". RGBW has colour space
    // 17, and its profiles keep their empty qualifiers, so none matches. In the last case a space,
    // a newline and a slash each make the value no keyword; taken as it is, the newline would
    // start a line of its own in the copy.
    Case const cases[] = {
        {"nothing asked: the PPD's defaults",
         {},
         "*DefaultMediaType: disc-matte\n*DefaultColorModel: RGB\n*DefaultTRVICCProfileId2: None\n",
         "*cupsICCProfile RGB.disc-matte.b/Matte: \"/icc/Matte.icc\"\n"
         "*cupsICCProfile RGB.disc-matte.c/Glossy: \"/icc/Glossy.icc\"\n"},
        {"media type and profile",
         {{"MediaType", "disc-glossy"}, {"TRVICCProfileId2", "c"}},
         "*DefaultMediaType: disc-glossy\n*DefaultColorModel: RGB\n*DefaultTRVICCProfileId2: c\n",
         "*cupsICCProfile RGB.disc-glossy.b/Matte: \"/icc/Matte.icc\"\n"
         "*cupsICCProfile RGB.disc-glossy.c/Glossy: \"/icc/Glossy.icc\"\n"},
        {"a four-component colour model: no profile matches",
         {{"ColorModel", "RGBW"}, {"TRVICCProfileId2", "b"}},
         "*DefaultMediaType: disc-matte\n*DefaultColorModel: RGBW\n*DefaultTRVICCProfileId2: b\n",
         "*cupsICCProfile ..b/Matte: \"/icc/Matte.icc\"\n*cupsICCProfile ..c/Glossy"},
        {"no keyword: the default stays",
         {{"MediaType", "disc glossy"}, {"ColorModel", "RGB\n*cupsICCProfile"}, {"TRVICCProfileId2", "a/b"}},
         "*DefaultMediaType: disc-matte\n*DefaultColorModel: RGB\n*DefaultTRVICCProfileId2: None\n",
         "*cupsICCProfile RGB.disc-matte.b/Matte: \"/icc/Matte.icc\"\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const copy = Copy(c.choices);
        std::string defaults;
        // Gathers the default lines in the copy's order, each with its newline. The one for
        // OutputMode is left out by its 19 characters and checked on its own below.
        for (std::size_t at = copy.find("*Default"); at != std::string::npos; at = copy.find("*Default", at + 1)) {
            if (copy.compare(at, 19, "*DefaultOutputMode:") != 0)
                defaults += copy.substr(at, copy.find('\n', at) + 1 - at);
        }
        EXPECT_EQ(defaults, c.defaults);
        // The profile lines must stand together as one run of text; the RGBW case ends in the
        // middle of a line, so the rest of that line is not compared here.
        EXPECT_NE(copy.find(c.profiles), std::string::npos) << copy;
        // Everything else as it was.
        EXPECT_NE(copy.find("*cupsICCProfile RGB.disc-glossy.c/Both: \"/icc/Both.icc\"\n"), std::string::npos);
        EXPECT_NE(copy.find("*MediaType disc-glossy/Glossy: \"\"\n*CloseUI: *MediaType\n"), std::string::npos);
        // 27 is the length of that last line with its newline, so nothing may be added after it.
        EXPECT_EQ(copy.substr(copy.size() - 27), "*DefaultOutputMode: normal\n");
        // No empty qualifier may remain once the colour model is RGB. The RGBW case keeps them,
        // and the case with a newline in its colour model is passed over too, because its choice
        // is not plain "RGB".
        if (c.choices.count("ColorModel") == 0 || c.choices.at("ColorModel") == "RGB") {
            EXPECT_EQ(copy.find(" .."), std::string::npos);
        }
    }
}

TEST(JobPPD, OtherQualifierKeywordsAndPPDsWithoutProfiles)
{
    // This PPD names Ink and Paper as its qualifiers, so Photo is taken and "..x" becomes
    // "Colour.Photo.x". MediaType is no qualifier here, and its default stays although the job
    // asks for another.
    std::string const own =
        "*cupsICCQualifier1: Ink\n*cupsICCQualifier2: Paper\n*DefaultInk: Colour\n*DefaultPaper: Plain\n"
        "*Ink Colour: \"<</cupsColorSpace 19>>setpagedevice\"\n"
        "*cupsICCProfile ..x/X: \"/x.icc\"\n*DefaultMediaType: disc-matte\n";
    EXPECT_EQ(Copy({{"Paper", "Photo"}, {"MediaType", "disc-glossy"}}, own),
              "*cupsICCQualifier1: Ink\n*cupsICCQualifier2: Paper\n*DefaultInk: Colour\n*DefaultPaper: Photo\n"
              "*Ink Colour: \"<</cupsColorSpace 19>>setpagedevice\"\n"
              "*cupsICCProfile Colour.Photo.x/X: \"/x.icc\"\n*DefaultMediaType: disc-matte\n");
    // Without any profile the colour model's default still takes the job's choice.
    std::string const plain = "*PPD-Adobe: \"4.3\"\n*DefaultColorModel: Gray\n";
    EXPECT_EQ(Copy({{"ColorModel", "RGB"}}, plain), "*PPD-Adobe: \"4.3\"\n*DefaultColorModel: RGB\n");
}

// The driver converts the page's colours through the profile the rasterizer
// is told of: the one the copy's defaults qualify, all three qualifiers.
TEST(JobPPD, TheProfileOfTheJobsCopy)
{
    // The path comes from the copy, not from the PPD itself: with b chosen, the defaults make
    // RGB.disc-matte.b, which is the name the copy gives the Matte profile. The default None names
    // no profile, and neither does d, so both give an empty path.
    struct Case {
        char const* name;
        std::map<std::string, std::string> choices;
        std::string path;
    } const cases[] = {
        {"the media type's profile", {{"TRVICCProfileId2", "b"}}, "/icc/Matte.icc"},
        {"another media type, the profile chosen",
         {{"MediaType", "disc-glossy"}, {"TRVICCProfileId2", "c"}},
         "/icc/Glossy.icc"},
        {"no profile chosen", {}, ""},
        {"a four-component colour model", {{"ColorModel", "RGBW"}, {"TRVICCProfileId2", "b"}}, ""},
        {"a profile the PPD does not name", {{"TRVICCProfileId2", "d"}}, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JobProfilePath(Copy(c.choices)), c.path);
    }
    // A qualifier that only starts like the job's, or a value not quoted.
    EXPECT_EQ(JobProfilePath("*DefaultColorModel: RGB\n*DefaultMediaType: m\n*DefaultResolution: r\n"
                             "*cupsICCProfile RGB.m.rr/X: \"/x.icc\"\n*cupsICCProfile RGB.m.r/Y: /y.icc\n"),
              "");
    // The same defaults with the path quoted: the search goes on past the longer name, and a
    // profile without a "/" text after its qualifiers is found too.
    EXPECT_EQ(JobProfilePath("*DefaultColorModel: RGB\n*DefaultMediaType: m\n*DefaultResolution: r\n"
                             "*cupsICCProfile RGB.m.rr/X: \"/x.icc\"\n*cupsICCProfile RGB.m.r: \"/r.icc\"\n"),
              "/r.icc");
}

}  // namespace
