// A small PPD built from the statement objects, read by the real peers:
// cupstestppd passes it with every warning made an error, and libcups reads
// back the options, choices, defaults, translations, custom parameters and
// constraints that were built.
#include "ReporterCapture.h"

#include <ppdmodel/PPDValueBuilders.h>
#include <testsupport/TempFolder.h>

#include <cups/ppd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include <sys/wait.h>

namespace {

using namespace PPD;

// Passed for keywords that carry only a value and no option keyword, so both the name and the
// translation are empty.
AWord const kNoWord{AQVString(), AQVString()};

// Without a second argument the translation is empty. The custom page size parameters and the
// defaults set by name use that form.
AWord Choice(char const* name, char const* translation = "")
{
    return AWord(name, AQVString(translation));
}

struct Size {
    char const* name;
    char const* translation;
    double width;
    double height;
};

// The A4 numbers have four decimals on purpose of the arithmetic below: both the areas and the
// dimensions are printed with two, so 595.2756 reaches the PPD as 595.28 and 841.8898 as 841.89.
Size const kSizes[] = {{"Letter", "US Letter", 612, 792}, {"A4", "A4", 595.2756, 841.8898}};

// Formats four numbers with two decimals, parted by single spaces. For A4 with margins of 18 and
// 36 the result is "18.00 36.00 577.28 805.89".
std::string Geometry(double a, double b, double c, double d)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%.2f %.2f %.2f %.2f", a, b, c, d);
    return text;
}

// Builds one pick-one block with a choice for each row of kSizes. PageSize and PageRegion both
// come from here, so their choices and their default cannot drift apart.
AUI PageSizeBlock(char const* keyword, char const* translation)
{
    AUI block(AWord(keyword, AQVString(translation)), AUI::kPickOne);
    // In the rectangle the height stands third and the width fourth, the reverse of the order in
    // Size. The default is found by comparing with a std::string, which compares the text; two
    // char pointers would compare addresses.
    for (Size const& size : kSizes)
        block.AddDefaultChoice(APaperValue(false, PMRect{0, 0, size.height, size.width}, false, 1),
                               Choice(size.name, size.translation), size.name == std::string("Letter"));
    return block;
}

// Builds the objects section by section and returns the text they write, in the order of the write
// calls. A failed check here is recorded but does not stop the build, so the tests still get a
// text to show.
std::string BuildPPD()
{
    std::ostringstream out;
    AQuotedValue const version("4.3");
    AStatusReporter reporter;
    // Validates an object and then writes it to the shared stream. The parameter is generic
    // because recorders, blocks, groups and a single constraint all pass through it. What they
    // report gathers in one reporter, which is looked at once at the end.
    auto write = [&](auto const& object) {
        EXPECT_TRUE(object.Validate(reporter));
        object.Write(out, AQVString());
    };

    // The header.
    char const* const quoted[][2] = {{"PPD-Adobe", "4.3"}, {"FormatVersion", "4.3"}, {"FileVersion", "1.0"}};
    for (auto const& row : quoted) {
        AKeyWordRecorder recorder(row[0]);
        recorder.AddMainWord(AInvocationValue(row[1]), kNoWord);
        write(recorder);
    }
    // The third element picks the value class: AInvocationValue for the quoted values,
    // AStringValue for the others. The literals decay to char const*, so the tuples have one
    // common type and can stand in a braced list although the texts differ in length.
    for (auto const& [keyword, value, isQuoted] :
         {std::tuple{"LanguageEncoding", "UTF-8", false}, std::tuple{"LanguageVersion", "English", false},
          std::tuple{"PCFileName", "unused.ppd", true}, std::tuple{"LanguageLevel", "3", true},
          std::tuple{"PSVersion", "(3011.104) 0", true}, std::tuple{"cupsVersion", "1.1", false},
          std::tuple{"cupsManualCopies", "True", false}}) {
        AKeyWordRecorder recorder(keyword);
        if (isQuoted)
            recorder.AddMainWord(AInvocationValue(value), kNoWord);
        else
            recorder.AddMainWord(AStringValue(value, ""), kNoWord);
        write(recorder);
    }
    // The Product text carries its own parentheses inside the quotes, because the PPD format wants
    // a PostScript string there.
    for (auto const& [keyword, value] :
         {std::pair{"Manufacturer", "TRV"}, std::pair{"ModelName", "TRV Disc Model"},
          std::pair{"NickName", "TRV Disc Model"}, std::pair{"ShortNickName", "TRV Disc Model"},
          std::pair{"Product", "(TRV Disc Model)"}}) {
        AKeyWordRecorder recorder(keyword);
        recorder.AddMainWord(AInvocationValue(value), kNoWord);
        write(recorder);
    }
    AKeyWordRecorder color("ColorDevice");
    color.AddMainWord(AStringValue("True", ""), kNoWord);
    write(color);

    // Written ahead of the other group. The test that reads the file back expects it at index 0 of
    // the groups of libcups.
    AGroup installable(AStringValue("InstallableOptions", "Options Installed"));
    // AddUI returns a pointer to the block held by the group, so the choices added through it are
    // part of what the group writes. The kind is left automatic: with the choices True and False
    // libcups must read back a boolean, while MediaType below, with three choices, must come back
    // as pick-one.
    AUI* duplexer = installable.AddUI(AWord("TRVODuplex", AQVString("Duplexer")), AUI::kAutomatic);
    duplexer->AddDefaultChoice(AInvocationValue(""), Choice("True", "Installed"), false);
    duplexer->AddDefaultChoice(AInvocationValue(""), Choice("False", "Not Installed"), true);
    write(installable);

    // Page sizes.
    write(PageSizeBlock("PageSize", "Media Size"));
    write(PageSizeBlock("PageRegion", "Page Region"));
    // The two recorders are filled side by side in one loop, so each size gets both an area and a
    // dimension. Their defaults name the same size as the default of PageSizeBlock; a change of
    // one must be made in the others too.
    AKeyWordRecorder area("ImageableArea");
    AKeyWordRecorder dimension("PaperDimension");
    area.SetDefault(Choice("Letter"));
    dimension.SetDefault(Choice("Letter"));
    for (Size const& size : kSizes) {
        // Leaves 18 points at the left and right and 36 at the top and bottom, so Letter gives
        // "18.00 36.00 594.00 756.00". The string returned by Geometry lives until the end of this
        // statement, which covers the whole AddMainWord call.
        area.AddMainWord(AQuotedValue(Geometry(18, 36, size.width - 18, size.height - 36).c_str()),
                         Choice(size.name, size.translation));
        char text[64];
        std::snprintf(text, sizeof(text), "%.2f %.2f", size.width, size.height);
        dimension.AddMainWord(AQuotedValue(text), Choice(size.name, size.translation));
    }
    write(area);
    write(dimension);

    // The custom page size with its five parameters.
    AKeyWordRecorder custom("CustomPageSize");
    // The five parameters are on the stack in their order, and the three pops drop the offsets and
    // the orientation. Then width, height, the dictionary mark, /PageSize and the array mark make
    // five entries, and "5 -2 roll" brings width and height to the top, inside the array: [width
    // height].
    custom.AddMainWord(AInvocationValue("pop pop pop\n<</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"),
                       Choice("True"));
    // The arguments are the order, the minimum and the maximum. The types of the literals matter:
    // limits given as 36.0 or 0.0 are expected back as points, and the 0L of Orientation as an
    // integer.
    custom.AddParamWord(ACustomPageSizeValue(1L, 36.0, 612.0), Choice("Width"));
    custom.AddParamWord(ACustomPageSizeValue(2L, 36.0, 1008.0), Choice("Height"));
    custom.AddParamWord(ACustomPageSizeValue(3L, 0.0, 0.0), Choice("WidthOffset"));
    custom.AddParamWord(ACustomPageSizeValue(4L, 0.0, 0.0), Choice("HeightOffset"));
    custom.AddParamWord(ACustomPageSizeValue(5L, 0L, 0L), Choice("Orientation"));
    write(custom);
    // The two media maxima repeat the upper limits of Width and Height above, 612 and 1008, and
    // have to change with them.
    for (auto const& [keyword, value] :
         {std::pair{"MaxMediaWidth", "612"}, std::pair{"MaxMediaHeight", "1008"}, std::pair{"HWMargins", "0 0 0 0"}}) {
        AKeyWordRecorder recorder(keyword);
        recorder.AddMainWord(AQuotedValue(value), kNoWord);
        write(recorder);
    }

    // The constraints are added before the choices they name exist, and one names an option of the
    // other group. That works because they refer to options and choices by text, not by pointer.
    AGroup paper(AStringValue("TRVPaper", "Paper"));
    AUI* media = paper.AddUI(AWord("MediaType", AQVString("Media Type")), AUI::kAutomatic);
    paper.AddConstraint(AQVString("MediaType"), AQVString("PageSize"), AQVString("Disc"), AQVString("A4"), false);
    AUI* duplex = paper.AddUI(AWord("TRVDuplex", AQVString("Two-Sided")), AUI::kBoolean);
    paper.AddConstraint(AQVString("TRVDuplex"), AQVString("TRVODuplex"), AQVString("True"), AQVString("False"), false);
    // The empty choice stands for the option being on at all: Glossy conflicts with TRVDuplex=True
    // but not with False, as the conflict rows of the read-back test show.
    paper.AddConstraint(AQVString("TRVDuplex"), AQVString("MediaType"), AQVString(), AQVString("Glossy"), false);
    for (auto const& [name, translation] :
         {std::pair{"Plain", "Plain Paper"}, std::pair{"Glossy", "Glossy Photo"}, std::pair{"Disc", "Printable Disc"}})
        media->AddDefaultChoice(AInvocationHelper(AQVString("MediaType"), AQVString(name)), Choice(name, translation),
                                name == std::string("Plain"));
    // Here the default is set by name before there is a choice of that name, and both choices are
    // then added as not default. The duplexer above marks its default with the flag instead; both
    // must read back as False.
    duplex->SetDefaultChoice(Choice("False"));
    duplex->AddDefaultChoice(AInvocationValue("<</Duplex true>>setpagedevice"), Choice("True", "On"), false);
    duplex->AddDefaultChoice(AInvocationValue("<</Duplex false>>setpagedevice"), Choice("False", "Off"), false);
    write(paper);

    // A constraint written on its own, outside a group. It must strike when a custom size meets
    // TRVODuplex=True and stay silent while TRVODuplex keeps its default, False.
    write(AConstrain("CustomPageSize", "TRVODuplex", "True", nullptr, true));

    // Looks at the errors of all the objects together, and prints the lines if there are some.
    EXPECT_EQ(ppdmodeltest::ErrorLines(reporter), "");
    return out.str();
}

// The status is the raw value from pclose, to be taken apart with the wait macros. It is -1 when
// the command could not be started.
struct Command {
    int status;
    std::string output;
};

// Runs the command through the shell and collects standard output and standard error in one
// string, in the order they arrive.
Command RunCommand(std::string const& command)
{
    Command result{-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t n = 0;
    // Reads until the end of the output before pclose. A command that writes more than the pipe
    // holds would otherwise block or be cut off while it still has something to say.
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, n);
    result.status = pclose(pipe);
    return result;
}

// Each test builds the PPD afresh and works on a file of its own. The text is kept beside the path
// so that a failing run can print what was judged.
class LibcupsPeer : public testing::Test {
protected:
    void SetUp() override
    {
        text_ = BuildPPD();
        path_ = folder_ / "model.ppd";
        testsupport::WriteFile(path_, text_);
    }

    testsupport::TempFolder folder_;
    std::string text_;
    std::string path_;
};

TEST_F(LibcupsPeer, CupstestppdPassesWithEveryWarning)
{
    // The path stands in single quotes because the shell parses the command; it must therefore
    // contain no single quote itself.
    Command const test = RunCommand("cupstestppd -W all '" + path_ + "'");
    // WIFEXITED comes first, since the exit code means something only for a program that ended by
    // itself. The -1 of a command that never started fails here as well.
    EXPECT_TRUE(WIFEXITED(test.status) && WEXITSTATUS(test.status) == 0) << test.output << "\n" << text_;
    // With a start position of 0, rfind can match only at the beginning, so this asks whether the
    // output starts with the path followed by ": PASS".
    EXPECT_EQ(test.output.rfind(path_ + ": PASS", 0), 0u) << test.output;
}

TEST_F(LibcupsPeer, LibcupsReadsBackWhatWasBuilt)
{
    ppd_file_t* ppd = ppdOpenFile(path_.c_str());
    ASSERT_NE(ppd, nullptr) << ppdErrorString(ppdLastError(nullptr));

    // The order of the choices counts, as they are compared by index. The Custom choice of
    // PageSize was not added to the block: libcups makes it from the CustomPageSize keyword.
    struct OptionRow {
        char const* keyword;
        char const* text;
        ppd_ui_t ui;
        char const* defaultChoice;
        std::vector<std::pair<std::string, std::string>> choices;
    } const options[] = {
        {"TRVODuplex", "Duplexer", PPD_UI_BOOLEAN, "False", {{"True", "Installed"}, {"False", "Not Installed"}}},
        {"PageSize",
         "Media Size",
         PPD_UI_PICKONE,
         "Letter",
         {{"Letter", "US Letter"}, {"A4", "A4"}, {"Custom", "Custom"}}},
        {"MediaType",
         "Media Type",
         PPD_UI_PICKONE,
         "Plain",
         {{"Plain", "Plain Paper"}, {"Glossy", "Glossy Photo"}, {"Disc", "Printable Disc"}}},
        {"TRVDuplex", "Two-Sided", PPD_UI_BOOLEAN, "False", {{"True", "On"}, {"False", "Off"}}},
    };
    for (OptionRow const& row : options) {
        ppd_option_t* option = ppdFindOption(ppd, row.keyword);
        ASSERT_NE(option, nullptr) << row.keyword;
        EXPECT_STREQ(option->text, row.text) << row.keyword;
        EXPECT_EQ(option->ui, row.ui) << row.keyword;
        EXPECT_STREQ(option->defchoice, row.defaultChoice) << row.keyword;
        // This has to end the test on a mismatch, because the loop below uses the count from
        // libcups to index the choices of the row.
        ASSERT_EQ(option->num_choices, static_cast<int>(row.choices.size())) << row.keyword;
        for (int i = 0; i < option->num_choices; ++i) {
            EXPECT_EQ(option->choices[i].choice, row.choices[i].first) << row.keyword;
            EXPECT_EQ(option->choices[i].text, row.choices[i].second) << row.keyword;
        }
    }
    // Index 2 is Disc, the third choice added. The text is what AInvocationHelper makes of the
    // keyword MediaType and the value Disc.
    EXPECT_STREQ(ppdFindOption(ppd, "MediaType")->choices[2].code, "<</MediaType(Disc)>>setpagedevice");
    ppd_group_t* group = ppdFindOption(ppd, "MediaType") != nullptr ? &ppd->groups[0] : nullptr;
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(ppd->groups[0].name, "InstallableOptions");
    EXPECT_STREQ(ppd->groups[0].text, "Options Installed");

    ppd_size_t* a4 = ppdPageSize(ppd, "A4");
    ASSERT_NE(a4, nullptr);
    // The expected numbers are the rounded ones from the file. The unrounded 595.2756 is 0.0044
    // away and would miss the tolerance of 0.001.
    EXPECT_NEAR(a4->width, 595.28, 0.001);
    EXPECT_NEAR(a4->length, 841.89, 0.001);
    EXPECT_EQ(ppd->variable_sizes, 1);

    // The custom parameters are looked up under PageSize, the option they belong to, and not under
    // CustomPageSize.
    ppd_coption_t* custom = ppdFindCustomOption(ppd, "PageSize");
    ASSERT_NE(custom, nullptr);
    // The limits are kept as float for both kinds and cast for the integer one; the values used
    // here are small whole numbers, so nothing is lost.
    struct ParamRow {
        char const* name;
        int order;
        ppd_cptype_t type;
        float minimum;
        float maximum;
    } const params[] = {
        {"Width", 1, PPD_CUSTOM_POINTS, 36, 612},    {"Height", 2, PPD_CUSTOM_POINTS, 36, 1008},
        {"WidthOffset", 3, PPD_CUSTOM_POINTS, 0, 0}, {"HeightOffset", 4, PPD_CUSTOM_POINTS, 0, 0},
        {"Orientation", 5, PPD_CUSTOM_INT, 0, 0},
    };
    for (ParamRow const& row : params) {
        ppd_cparam_t* param = ppdFindCustomParam(custom, row.name);
        ASSERT_NE(param, nullptr) << row.name;
        EXPECT_EQ(param->order, row.order) << row.name;
        EXPECT_EQ(param->type, row.type) << row.name;
        // The limits are a union in libcups, so the type decides which member may be read.
        if (row.type == PPD_CUSTOM_INT) {
            EXPECT_EQ(param->minimum.custom_int, static_cast<int>(row.minimum)) << row.name;
            EXPECT_EQ(param->maximum.custom_int, static_cast<int>(row.maximum)) << row.name;
        } else {
            EXPECT_FLOAT_EQ(param->minimum.custom_points, row.minimum) << row.name;
            EXPECT_FLOAT_EQ(param->maximum.custom_points, row.maximum) << row.name;
        }
    }

    // Every constraint is one conflict for libcups, and only its own.
    EXPECT_EQ(ppd->num_consts, 8);
    // Options that a row does not mark keep their defaults and take part too. TRVDuplex=True alone
    // conflicts because TRVODuplex is False by default; marking TRVODuplex=True as well clears it,
    // and adding Glossy brings in another conflict. The Disc and A4 pair appears in both orders,
    // since the order of marking must not matter.
    struct ConflictRow {
        std::vector<std::pair<char const*, char const*>> marks;
        bool conflict;
    } const conflicts[] = {
        {{}, false},
        {{{"MediaType", "Disc"}, {"PageSize", "A4"}}, true},
        {{{"PageSize", "A4"}, {"MediaType", "Disc"}}, true},
        {{{"MediaType", "Disc"}, {"PageSize", "Letter"}}, false},
        {{{"TRVDuplex", "True"}}, true},
        {{{"TRVDuplex", "True"}, {"TRVODuplex", "True"}}, false},
        {{{"TRVDuplex", "True"}, {"TRVODuplex", "True"}, {"MediaType", "Glossy"}}, true},
        {{{"TRVODuplex", "True"}, {"MediaType", "Glossy"}}, false},
        {{{"PageSize", "Custom.300x400"}, {"TRVODuplex", "True"}}, true},
        {{{"PageSize", "Custom.300x400"}}, false},
    };
    for (ConflictRow const& row : conflicts) {
        // Puts all options back to their defaults, so that no row inherits the marks of the row
        // before.
        ppdMarkDefaults(ppd);
        std::string marked;
        for (auto const& [keyword, choice] : row.marks) {
            ppdMarkOption(ppd, keyword, choice);
            marked += std::string(keyword) + "=" + choice + " ";
        }
        // Only the presence of a conflict is compared, not the number. The marks are printed on
        // failure, and an empty list means the defaults alone.
        EXPECT_EQ(ppdConflicts(ppd) > 0, row.conflict) << marked;
    }
    // Frees everything reached through ppd, so the option, size and parameter pointers above end
    // here.
    ppdClose(ppd);
}

}  // namespace
