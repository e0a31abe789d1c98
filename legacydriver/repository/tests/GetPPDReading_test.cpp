// What libcups makes of the PPDs GETPPD writes (the golden copies the GETPPD
// script compares the server's output with): the custom size's margins and
// bounds, the resolution, and the media types each source and size refuses.
#include <cups/ppd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Opens the golden PPDs with libcups, marks choices in them and checks page geometry, parameter
// bounds and conflicts. Golden builds the path from TRV_SOURCE_DIR, or from the current directory
// when that is not set. The fixture opens fixture-full.ppd for each of its tests and closes it
// afterwards, while the disc tests open and close their own files. Marks live in the opened PPD,
// so the row loops call ppdMarkDefaults before they mark a row's choices; otherwise one row's
// choices would leak into the next.
std::string Golden(char const* name)
{
    char const* source = std::getenv("TRV_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/legacydriver/repository/tests/getppd.golden/" + name;
}

class GetPPDReading : public testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so the tests can use ppd_ without
    // checking it. TearDown still runs in that case.
    void SetUp() override
    {
        ppd_ = ppdOpenFile(Golden("fixture-full.ppd").c_str());
        ASSERT_NE(ppd_, nullptr);
        ppdMarkDefaults(ppd_);
    }
    void TearDown() override { ppdClose(ppd_); }

    // Null until SetUp opens the file. When opening fails TearDown passes the null on, and
    // ppdClose returns at once for it.
    ppd_file_t* ppd_ = nullptr;
};

TEST_F(GetPPDReading, CustomSizeAndResolution)
{
    // HWMargins 18.00 27.00 36.00 9.00: left, bottom, right, top.
    ppd_size_t const* const size = ppdPageSize(ppd_, "Custom.100x200");
    // libcups works out a size named Custom.WIDTHxLENGTH on request; numbers without a unit are
    // points. It gives null when the PPD allows no custom size, so this must hold before the
    // fields are read.
    ASSERT_NE(size, nullptr);
    EXPECT_DOUBLE_EQ(size->width, 100);
    EXPECT_DOUBLE_EQ(size->length, 200);
    EXPECT_DOUBLE_EQ(size->left, 18);
    EXPECT_DOUBLE_EQ(size->bottom, 27);
    // Right and top are positions measured from the lower left corner, not margin widths. A right
    // margin of 36 on a width of 100 gives 64, and a top margin of 9 on a length of 200 gives 191.
    EXPECT_DOUBLE_EQ(size->right, 100 - 36);
    EXPECT_DOUBLE_EQ(size->top, 200 - 9);

    ppd_coption_t* const custom = ppdFindCustomOption(ppd_, "PageSize");
    ASSERT_NE(custom, nullptr);
    ppd_cparam_t const* const width = ppdFindCustomParam(custom, "Width");
    ppd_cparam_t const* const height = ppdFindCustomParam(custom, "Height");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(height, nullptr);
    // The bounds sit in a union, and custom_points is the member for lengths in points. At 72
    // points to the inch they run from half an inch to 8.5 by 11 inches, so the 100x200 size above
    // lies within them.
    EXPECT_FLOAT_EQ(width->minimum.custom_points, 36);
    EXPECT_FLOAT_EQ(width->maximum.custom_points, 612);
    EXPECT_FLOAT_EQ(height->minimum.custom_points, 36);
    EXPECT_FLOAT_EQ(height->maximum.custom_points, 792);

    // The defaults agree with each other, and the automatic resolution is
    // one libcups reads.
    EXPECT_EQ(ppdConflicts(ppd_), 0);
    // The choice was marked by ppdMarkDefaults in SetUp; this test marks nothing itself.
    ppd_choice_t const* const resolution = ppdFindMarkedChoice(ppd_, "Resolution");
    ASSERT_NE(resolution, nullptr);
    EXPECT_STREQ(resolution->choice, "300dpi");
}

TEST_F(GetPPDReading, ConflictsExactlyForRefusedMediaTypes)
{
    // tray-1 takes plain and matte; rear refuses photo-glossy; letter
    // refuses photo-glossy.
    struct Row {
        // The three choices are marked over the defaults, and options a row does not name keep
        // their default. Rows without a conflict therefore also show that the remaining defaults
        // go together with the row's choices.
        char const* source;
        char const* size;
        char const* media;
        bool conflict;
    } const rows[] = {
        {"tray-1", "photo-4x6-borderless", "plain", false},
        {"tray-1", "photo-4x6-borderless", "matte", false},
        {"tray-1", "photo-4x6-borderless", "photo-glossy", true},
        {"rear", "photo-4x6-borderless", "photo-glossy", true},
        {"rear", "photo-4x6-borderless", "matte", false},
        {"rear", "letter", "plain", false},
        {"rear", "letter", "photo-glossy", true},
        {"rear", "label-borderless", "plain", false},
    };
    for (Row const& row : rows) {
        // Drops the previous row's marks. Without it a row would be judged with choices that it
        // does not list.
        ppdMarkDefaults(ppd_);
        ppdMarkOption(ppd_, "TRVPaperSource", row.source);
        ppdMarkOption(ppd_, "PageSize", row.size);
        ppdMarkOption(ppd_, "MediaType", row.media);
        // ppdConflicts returns a count. Only zero or not is compared, since one refused medium can
        // be counted for more than one option.
        EXPECT_EQ(ppdConflicts(ppd_) != 0, row.conflict) << row.source << " " << row.size << " " << row.media;
    }
}

// The disc printer's four PPDs (English and French, with and without the
// colour adjustments): libcups reads each, its disc sizes borderless, no
// custom size, and its one source and two sizes refuse no media type.
TEST(GetPPDReadingDiscPrinter, EachPPDReadsWithoutCustomSizeOrRefusedMedia)
{
    char const* const files[] = {"quenby-en.ppd", "quenby-en-full.ppd", "quenby-fr.ppd", "quenby-fr-full.ppd"};
    for (char const* file : files) {
        // Adds the file name to failures raised in this round of the loop, as the checks below are
        // the same for the four files.
        SCOPED_TRACE(file);
        ppd_file_t* const ppd = ppdOpenFile(Golden(file).c_str());
        // The null argument leaves out the line number that ppdLastError could also report. A
        // failed ASSERT ends the whole test, so later files are not looked at then.
        ASSERT_NE(ppd, nullptr) << ppdErrorString(ppdLastError(nullptr));
        ppdMarkDefaults(ppd);
        EXPECT_EQ(ppdConflicts(ppd), 0);

        ppd_size_t const* const disc = ppdPageSize(ppd, "cd-dvd-120");
        ASSERT_NE(disc, nullptr);
        // libcups holds sizes as float, which cannot hold 340.17 exactly, hence the tolerance. The
        // whole numbers in the custom size test need none.
        EXPECT_NEAR(disc->width, 340.17, 0.005);
        EXPECT_NEAR(disc->length, 340.17, 0.005);
        EXPECT_DOUBLE_EQ(disc->left, 0);
        EXPECT_DOUBLE_EQ(disc->bottom, 0);
        // No margin means that right equals the width and top equals the length, because both are
        // positions and not distances from the edge.
        EXPECT_DOUBLE_EQ(disc->right, disc->width);
        EXPECT_DOUBLE_EQ(disc->top, disc->length);
        EXPECT_EQ(ppdPageSize(ppd, "Custom.100x200"), nullptr);
        EXPECT_EQ(ppdFindCustomOption(ppd, "PageSize"), nullptr);

        ppd_option_t* const media = ppdFindOption(ppd, "MediaType");
        ASSERT_NE(media, nullptr);
        // The loops below rely on choices being filled in for num_choices entries. With three
        // media and two sizes they try six combinations in each PPD.
        EXPECT_EQ(media->num_choices, 3);
        for (char const* size : {"cd-dvd-120", "cd-dvd-80"}) {
            for (int at = 0; at < media->num_choices; ++at) {
                // Choices of the previous combination are cleared first, so that each is judged
                // alone.
                ppdMarkDefaults(ppd);
                ppdMarkOption(ppd, "TRVPaperSource", "disc-tray");
                ppdMarkOption(ppd, "PageSize", size);
                ppdMarkOption(ppd, "MediaType", media->choices[at].choice);
                // The best quality, which every disc medium takes.
                ppdMarkOption(ppd, "OutputMode", "best");
                EXPECT_EQ(ppdConflicts(ppd), 0) << size << " " << media->choices[at].choice;
            }
        }
        // Still marked from the last ppdMarkDefaults in the loops above, since none of the options
        // marked after it is Resolution.
        ppd_choice_t const* const resolution = ppdFindMarkedChoice(ppd, "Resolution");
        ASSERT_NE(resolution, nullptr);
        EXPECT_STREQ(resolution->choice, "300dpi");
        ppdClose(ppd);
    }
}

// Option pairs of the remaining groups: each row marks its choices over the
// defaults; the fixture's tray-1 takes plain and matte, Roll every medium.
TEST_F(GetPPDReading, ConflictsExactlyWhereConstrained)
{
    // One option keyword and the choice to mark for it, spelled as in the PPD.
    struct Mark {
        char const* option;
        char const* choice;
    };
    // Marks are applied in the order listed, and conflict says whether libcups must object to the
    // result. Many rows come in pairs that differ in one choice: TRVDuplexNoTumble conflicts with
    // TRVODuplex False but not with True, which ties the conflict to that choice and not to a
    // default.
    struct Row {
        std::vector<Mark> marks;
        bool conflict;
    } const rows[] = {
        {{{"TRVDuplex", "TRVDuplexNoTumble"}, {"TRVODuplex", "False"}}, true},
        {{{"TRVDuplex", "TRVDuplexNoTumble"}, {"TRVODuplex", "True"}}, false},
        {{{"TRVDuplex", "TRVDuplexTumble"}, {"PageSize", "photo-4x6"}, {"TRVODuplex", "True"}}, true},
        {{{"TRVDuplex", "TRVDuplexTumble"}, {"MediaType", "matte"}, {"TRVODuplex", "True"}}, true},
        {{{"PageSize", "label-borderless"}, {"OutputMode", "best"}}, true},
        {{{"PageSize", "label-borderless"}, {"OutputMode", "normal"}}, false},
        {{{"TRVPaperSource", "Roll"},
          {"PageSize", "photo-4x6"},
          {"MediaType", "photo-glossy"},
          {"OutputMode", "normal"}},
         true},
        {{{"TRVPaperSource", "Roll"}, {"PageSize", "photo-4x6"}, {"MediaType", "photo-glossy"}, {"OutputMode", "best"}},
         false},
        {{{"TRVPaperSource", "Roll"},
          {"PageSize", "photo-4x6"},
          {"MediaType", "photo-glossy"},
          {"OutputMode", "best"},
          {"TRVColorMode", "true-black"}},
         true},
        {{{"MediaType", "matte"}, {"TRVColorMode", "true-black"}}, false},
        {{{"TRVPaperSource", "Roll"},
          {"PageSize", "photo-4x6"},
          {"MediaType", "photo-glossy"},
          {"OutputMode", "best"},
          {"QVGrayscaleMode", "black-only"}},
         true},
        {{{"MediaType", "matte"}, {"QVGrayscaleMode", "black-only"}}, false},
        {{{"TRVBorderlessOverspray", "2"}, {"PageSize", "letter"}}, true},
        {{{"TRVBorderlessOverspray", "4"}, {"PageSize", "photo-4x6-borderless"}}, true},
        {{{"TRVBorderlessOverspray", "2"}, {"PageSize", "photo-4x6"}}, false},
        {{{"TRVPaperSource", "tray-1"}, {"CutMedia", "EndOfJob"}}, true},
        {{{"TRVPaperSource", "Roll"}, {"CutMedia", "EndOfJob"}}, false},
        {{{"TRVPaperSource", "Tray2"}, {"TRVOTray2", "False"}}, true},
        {{{"TRVPaperSource", "Tray2"}, {"TRVOTray2", "True"}}, false},
        {{{"TRVPaperSource", "Roll"}, {"TRVORoll", "False"}}, true},
        {{{"TRVPaperSource", "Tray2"}, {"TRVOTray2", "True"}, {"PageSize", "photo-4x6"}}, true},
        {{{"TRVPaperSource", "Roll"}, {"PageSize", "label-borderless"}}, true},
        // The profile option is held at "None" by its constraint on itself;
        // ColorModel has no such constraint.
        {{{"TRVICCProfileId", "0"}}, true},
        {{{"TRVICCProfileId", "None"}}, false},
        {{{"ColorModel", "Gray"}}, false},
    };
    for (Row const& row : rows) {
        ppdMarkDefaults(ppd_);
        // Collects the row's choices for the failure message, as rows have between one and five of
        // them.
        std::string marked;
        for (Mark const& mark : row.marks) {
            // ppdMarkOption quietly ignores an option or choice that the PPD lacks, so a misspelt
            // row could pass as free of conflicts. Looking the choice up first turns that into a
            // failure. ppdFindChoice gives null for a null option too, so one check covers both
            // names.
            ASSERT_NE(ppdFindChoice(ppdFindOption(ppd_, mark.option), mark.choice), nullptr)
                << mark.option << "=" << mark.choice;
            ppdMarkOption(ppd_, mark.option, mark.choice);
            marked += std::string(" ") + mark.option + "=" + mark.choice;
        }
        EXPECT_EQ(ppdConflicts(ppd_) != 0, row.conflict) << marked;
    }
}

// The refusal depends on medium and quality together: disc-glossy conflicts with normal and not
// with best, while disc-matte takes normal.
TEST(GetPPDReadingDisc, NormalQualityConflictsWithGlossyMedia)
{
    ppd_file_t* const ppd = ppdOpenFile(Golden("quenby-en.ppd").c_str());
    ASSERT_NE(ppd, nullptr);
    ppdMarkDefaults(ppd);
    // The defaults must be free of conflicts first, or a conflict in a row below could come from
    // them and not from its two choices.
    EXPECT_EQ(ppdConflicts(ppd), 0);
    struct Row {
        char const* media;
        char const* quality;
        bool conflict;
    } const rows[] = {
        {"disc-glossy", "normal", true},
        {"disc-glossy", "best", false},
        {"disc-matte", "normal", false},
        {"disc-water-resistant", "best", false},
    };
    for (Row const& row : rows) {
        ppdMarkDefaults(ppd);
        ppdMarkOption(ppd, "MediaType", row.media);
        ppdMarkOption(ppd, "OutputMode", row.quality);
        EXPECT_EQ(ppdConflicts(ppd) != 0, row.conflict) << row.media << " " << row.quality;
    }
    ppdClose(ppd);
}

}  // namespace
