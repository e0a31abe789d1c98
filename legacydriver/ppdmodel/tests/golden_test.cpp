// The exact bytes every kind of statement object writes, blank lines included.
#include "ReporterCapture.h"

#include <ppdmodel/PPDValueBuilders.h>

#include <gtest/gtest.h>

#include <functional>
#include <locale>

namespace {

using namespace PPD;
using ppdmodeltest::Written;

// Makes a word of the default kind, which is written without a star. Rows that need the star pass
// kind 2 themselves or hand the word to AUI, which sets it.
AWord Choice(char const* name, char const* translation = "")
{
    return AWord(name, AQVString(translation));
}

PMRect Rect(double width, double height)
{
    // The members run top, left, bottom, right, so the height goes third and the width fourth.
    // Rect(612, 792) therefore comes out of APaperValue as [612.00 792.00].
    return PMRect{0, 0, height, width};
}

// Fills the recorder in a different order from the one it is written in: main entry, parameters,
// then default. The expected text starts with the default line, followed by the main entry and the
// parameters.
AKeyWordRecorder RecorderFilledMainParamDefault()
{
    AKeyWordRecorder recorder("CustomPageSize");
    // The line feed inside this text is what brings the *End line into the expected output.
    recorder.AddMainWord(AInvocationValue("pop pop pop\n<</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"),
                         Choice("True"));
    recorder.AddParamWord(ACustomPageSizeValue(1L, 36.0, 612.0), Choice("Width"));
    // The L suffixes are needed. Plain int literals convert equally well to long and to double, so
    // the call would be ambiguous between the two constructors.
    recorder.AddParamWord(ACustomPageSizeValue(5L, 0L, 3L), Choice("Orientation"));
    recorder.SetDefault(Choice("True"));
    return recorder;
}

// Builds a MediaType block from the first `choices` names, so the count must not exceed the four
// in the array. Each name serves as the option, its translation and the value in the invocation.
// With a default requested, the first name gets it; with no choices there is none.
AUI Block(AUI::Kind kind, int choices, bool withDefault, char const* translation = "Media Type")
{
    // The word is passed without a kind, and the AUI constructor turns it into a starred one.
    AUI block(AWord("MediaType", AQVString(translation)), kind);
    char const* names[] = {"Plain", "Glossy", "Matte", "Disc"};
    for (int i = 0; i < choices; ++i)
        block.AddDefaultChoice(AInvocationHelper(AQVString("MediaType"), AQVString(names[i])),
                               Choice(names[i], names[i]), withDefault && i == 0);
    return block;
}

// Adds a block, a constraint, a recorder and a second block, and the expected text keeps this
// order. The pointers the group hands out are used after further members have been added, so the
// group must keep those objects in place while it grows.
AGroup FilledGroup()
{
    AGroup group(AStringValue("TRVPaper", "Paper"));
    AUI* first = group.AddUI(AWord("TRVColorMode", AQVString("Color")), AUI::kPickOne);
    // The last argument picks the keyword: false gives UIConstraints, true gives NonUIConstraints.
    group.AddConstraint(AQVString("PageSize"), AQVString("MediaType"), AQVString("A4"), AQVString("Disc"), false);
    AKeyWordRecorder* bare = group.AddKeyWordRecorder(AQVString("TRVNote"));
    AUI* second = group.AddUI(AWord("OutputBin", AQVString()), AUI::kAutomatic);
    // Filled after later members were added: the block's content is what it
    // holds when the group is written.
    first->AddDefaultChoice(AInvocationHelper(AQVString("TRVColorMode"), AQVString("color")), Choice("color"), true);
    // With an empty word there is no option name, so the line reads *TRVNote: "kept".
    bare->AddMainWord(AQuotedValue("kept"), AWord(AQVString(), AQVString()));
    // The default is named before the choice exists. The block still writes the default line ahead
    // of the choice, so the order of these two calls does not show in the output.
    second->SetDefaultChoice(Choice("Upper"));
    second->AddDefaultChoice(AInvocationHelper(AQVString("OutputBin"), AQVString("Upper")), Choice("Upper"), false);
    return group;
}

// One row of the table: a name to show on failure, a function that builds and writes the object,
// and the bytes it must give.
struct GoldenCase {
    char const* name;
    // Held as a function so that the object is built when the test runs, not while the table
    // itself is being initialised before main.
    std::function<std::string()> write;
    std::string expected;
};

// A few rows need a word of explanation. In the row for an unknown kind, the value 7 falls into
// the default branch of GetKindText, and three choices make it PickOne. Its output is cut to 29
// characters: the leading line feed, the 27 characters of the *OpenUI line and its line feed. The
// constraint rows expect two lines for one constraint, the second with both sides swapped.
std::vector<GoldenCase> const kGolden = {
    // Values.
    {"plain value", [] { return Written(AStringValue("Letter", "")); }, ": Letter"},
    {"plain value with translation", [] { return Written(AStringValue("A4", "A4 sheet")); }, ": A4/A4 sheet"},
    {"plain value from null pointers", [] { return Written(AStringValue(nullptr, nullptr)); }, ": "},
    {"empty plain value with translation", [] { return Written(AStringValue("", "Shown")); }, ": /Shown"},
    {"quoted value", [] { return Written(AQuotedValue("4.3")); }, ": \"4.3\""},
    {"quoted value from a string", [] { return Written(AQuotedValue(AQVString("unused.ppd"))); }, ": \"unused.ppd\""},
    {"invocation on one line", [] { return Written(AInvocationValue("<</Duplex false>>setpagedevice")); },
     ": \"<</Duplex false>>setpagedevice\""},
    {"invocation with a carriage return only", [] { return Written(AInvocationValue("a\rb")); }, ": \"a\rb\""},
    {"invocation from a null pointer", [] { return Written(AInvocationValue(static_cast<char const*>(nullptr))); },
     ": \"\""},
    {"invocation holding a line feed, closed by *End on its own line",
     [] {
         // Written through a recorder and not as a bare value, so that the row also covers the
         // keyword in front and the line end after *End.
         AKeyWordRecorder recorder("Manufacturer");
         recorder.AddMainWord(AInvocationValue("two\nlines"), AWord(AQVString(), AQVString()));
         return Written(recorder);
     },
     "*Manufacturer: \"two\nlines\"\n*End\n"},
    // Builders.
    {"page-device invocation", [] { return Written(AInvocationHelper(AQVString("OutputBin"), AQVString("Upper"))); },
     ": \"<</OutputBin(Upper)>>setpagedevice\""},
    {"page-device invocation with an empty value",
     [] { return Written(AInvocationHelper(AQVString("MediaType"), AQVString())); },
     ": \"<</MediaType()>>setpagedevice\""},
    {"paper value", [] { return Written(APaperValue(false, Rect(612, 792), false, 1.05)); },
     ": \"<</PageSize[612.00 792.00] /ImagingBBox null>> setpagedevice\""},
    {"borderless paper value", [] { return Written(APaperValue(false, Rect(612, 792), true, 1.05)); },
     ": \"<</PageSize[612.00 792.00] /ImagingBBox null/cupsBorderlessScalingFactor 1.05>> setpagedevice\""},
    {"borderless paper value with factor 0", [] { return Written(APaperValue(false, Rect(612, 792), true, 0)); },
     ": \"<</PageSize[612.00 792.00] /ImagingBBox null/cupsBorderlessScalingFactor 0.00>> setpagedevice\""},
    {"paper width rounded to two decimals",
     [] {
         // Top 10, left 20, bottom 851.89, right 615.2756. The height is 841.89 and the width
         // 595.2756, rounded to 595.28. An origin away from zero shows that the sizes are
         // differences, not the right and bottom edges.
         return Written(APaperValue(false, PMRect{10, 20, 851.89, 615.2756}, false, 1));
     },
     ": \"<</PageSize[595.28 841.89] /ImagingBBox null>> setpagedevice\""},
    {"custom paper value is empty", [] { return Written(APaperValue(true, Rect(612, 792), true, 1.05)); }, ": \"\""},
    {"int parameter", [] { return Written(ACustomPageSizeValue(3L, 0L, 100L)); }, ": 3 int 0 100"},
    {"int parameter with negative numbers", [] { return Written(ACustomPageSizeValue(-2L, -50L, -1L)); },
     ": -2 int -50 -1"},
    {"points parameter", [] { return Written(ACustomPageSizeValue(1L, 36.0, 612.0)); }, ": 1 points 36.00 612.00"},
    {"points parameter with negative numbers", [] { return Written(ACustomPageSizeValue(4L, -0.5, -36.0)); },
     ": 4 points -0.50 -36.00"},
    // Words.
    {"word of kind 0", [] { return Written(Choice("True")); }, " True"},
    {"word of kind 0 with translation", [] { return Written(Choice("True", "Yes")); }, " True/Yes"},
    {"word of kind 2", [] { return Written(AWord("PageSize", AQVString("Media Size"), 2)); }, " *PageSize/Media Size"},
    {"empty word writes nothing", [] { return Written(AWord(AQVString(), AQVString("Shown"), 2)); }, ""},
    {"word from a null pointer", [] { return Written(AWord(static_cast<char const*>(nullptr), AQVString())); }, ""},
    // Recorders.
    {"new recorder", [] { return Written(AKeyWordRecorder("Font")); }, ""},
    {"recorder with only a default",
     [] {
         AKeyWordRecorder recorder("OutputOrder");
         // The translation is given here to show that the default line leaves it out: just the
         // word's own text follows the separator.
         recorder.SetDefault(Choice("Normal", "ignored"));
         return Written(recorder);
     },
     "*DefaultOutputOrder: Normal\n"},
    {"entries with an empty word; a wholly empty entry is skipped",
     [] {
         AKeyWordRecorder recorder(AQVString("cupsFilter"));
         // An empty word does not make the entry empty; the quoted value alone is enough for a
         // line.
         recorder.AddMainWord(AQuotedValue("application/vnd.cups-raster 0 rastertotrv"),
                              AWord(AQVString(), AQVString()));
         // Word and value are both empty, so this entry must leave no line, while its neighbours
         // keep theirs.
         recorder.AddMainWord(AStringValue("", ""), AWord(AQVString(), AQVString()));
         recorder.AddMainWord(AStringValue("value", ""), AWord(AQVString(), AQVString()));
         return Written(recorder);
     },
     "*cupsFilter: \"application/vnd.cups-raster 0 rastertotrv\"\n*cupsFilter: value\n"},
    {"recorder filled main, param, default writes default, main, param",
     [] { return Written(RecorderFilledMainParamDefault()); },
     "*DefaultCustomPageSize: True\n"
     "*CustomPageSize True: \"pop pop pop\n<</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice\"\n*End\n"
     "*ParamCustomPageSize Width: 1 points 36.00 612.00\n"
     "*ParamCustomPageSize Orientation: 5 int 0 3\n"},
    // Constraints.
    {"constraint with both options", [] { return Written(AConstrain("PageSize", "MediaType", "A4", "Glossy", false)); },
     "*UIConstraints: *PageSize A4 *MediaType Glossy\n*UIConstraints: *MediaType Glossy *PageSize A4\n"},
    {"constraint with the first option only",
     [] { return Written(AConstrain("TRVDuplex", "PageSize", AQVString("True"), AQVString(), false)); },
     "*UIConstraints: *TRVDuplex True *PageSize\n*UIConstraints: *PageSize *TRVDuplex True\n"},
    {"constraint without options",
     [] { return Written(AConstrain("Resolution", "Resolution", nullptr, nullptr, false)); },
     "*UIConstraints: *Resolution *Resolution\n*UIConstraints: *Resolution *Resolution\n"},
    {"non-UI constraint",
     [] {
         // The true at the end selects the NonUIConstraints keyword. The second option is empty,
         // so *TRVDuplex stands without one in both lines.
         return Written(
             AConstrain(AQVString("CustomPageSize"), AQVString("TRVDuplex"), AQVString("True"), AQVString(), true));
     },
     "*NonUIConstraints: *CustomPageSize True *TRVDuplex\n*NonUIConstraints: *TRVDuplex *CustomPageSize True\n"},
    {"constraint with a null keyword", [] { return Written(AConstrain(nullptr, "B", nullptr, nullptr, false)); },
     "*UIConstraints: * *B\n*UIConstraints: *B *\n"},
    // UI blocks.
    {"automatic block without choices", [] { return Written(Block(AUI::kAutomatic, 0, false, "Duplexer")); },
     "\n*OpenUI *MediaType/Duplexer: Boolean\n*OrderDependency: 10.0 AnySetup *MediaType\n*CloseUI: *MediaType\n\n"},
    {"automatic block with True and False",
     [] {
         // Two choices named True and False satisfy IsTrueFalse, so the automatic kind is written
         // as Boolean. The choices come out in the order they were added.
         AUI block(AWord("TRVDuplex", AQVString("Two-Sided")), AUI::kAutomatic);
         for (char const* name : {"True", "False"})
             block.AddDefaultChoice(AInvocationHelper(AQVString("TRVDuplex"), AQVString(name)), Choice(name), false);
         return Written(block);
     },
     "\n*OpenUI *TRVDuplex/Two-Sided: Boolean\n*OrderDependency: 10.0 AnySetup *TRVDuplex\n"
     "*TRVDuplex True: \"<</TRVDuplex(True)>>setpagedevice\"\n"
     "*TRVDuplex False: \"<</TRVDuplex(False)>>setpagedevice\"\n"
     "*CloseUI: *TRVDuplex\n\n"},
    // Two choices that are not True and False are no check box.
    {"automatic block with two choices", [] { return Written(Block(AUI::kAutomatic, 2, true)); },
     "\n*OpenUI *MediaType/Media Type: PickOne\n*OrderDependency: 10.0 AnySetup *MediaType\n"
     "*DefaultMediaType: Plain\n"
     "*MediaType Plain/Plain: \"<</MediaType(Plain)>>setpagedevice\"\n"
     "*MediaType Glossy/Glossy: \"<</MediaType(Glossy)>>setpagedevice\"\n"
     "*CloseUI: *MediaType\n\n"},
    {"automatic block with three choices, no translation", [] { return Written(Block(AUI::kAutomatic, 3, false, "")); },
     "\n*OpenUI *MediaType: PickOne\n*OrderDependency: 10.0 AnySetup *MediaType\n"
     "*MediaType Plain/Plain: \"<</MediaType(Plain)>>setpagedevice\"\n"
     "*MediaType Glossy/Glossy: \"<</MediaType(Glossy)>>setpagedevice\"\n"
     "*MediaType Matte/Matte: \"<</MediaType(Matte)>>setpagedevice\"\n"
     "*CloseUI: *MediaType\n\n"},
    {"pick-many block", [] { return Written(Block(AUI::kPickMany, 1, false, "")); },
     "\n*OpenUI *MediaType: PickMany\n*OrderDependency: 10.0 AnySetup *MediaType\n"
     "*MediaType Plain/Plain: \"<</MediaType(Plain)>>setpagedevice\"\n*CloseUI: *MediaType\n\n"},
    {"unknown kind counts as automatic",
     [] { return Written(Block(static_cast<AUI::Kind>(7), 3, false, "")).substr(0, 29); },
     "\n*OpenUI *MediaType: PickOne\n"},
    // Groups.
    {"group filled UI block, constraint, recorder, UI block", [] { return Written(FilledGroup()); },
     "\n*OpenGroup: TRVPaper/Paper\n"
     "\n*OpenUI *TRVColorMode/Color: PickOne\n*OrderDependency: 10.0 AnySetup *TRVColorMode\n"
     "*DefaultTRVColorMode: color\n*TRVColorMode color: \"<</TRVColorMode(color)>>setpagedevice\"\n"
     "*CloseUI: *TRVColorMode\n\n"
     "*UIConstraints: *PageSize A4 *MediaType Disc\n*UIConstraints: *MediaType Disc *PageSize A4\n"
     "*TRVNote: \"kept\"\n"
     "\n*OpenUI *OutputBin: PickOne\n*OrderDependency: 10.0 AnySetup *OutputBin\n"
     "*DefaultOutputBin: Upper\n*OutputBin Upper: \"<</OutputBin(Upper)>>setpagedevice\"\n"
     "*CloseUI: *OutputBin\n\n"
     "*CloseGroup: TRVPaper\n"},
    {"empty group", [] { return Written(AGroup(AStringValue("InstallableOptions", "Options Installed"))); },
     "\n*OpenGroup: InstallableOptions/Options Installed\n*CloseGroup: InstallableOptions\n"},
};

TEST(Golden, EveryKindOfObjectWritesItsExactBytes)
{
    // EXPECT_EQ records a mismatch and lets the loop go on, so one run shows all the rows that
    // differ, each with its name.
    for (GoldenCase const& row : kGolden)
        EXPECT_EQ(row.write(), row.expected) << row.name;
}

// The prefix belongs in front of the statement lines, those of the block and those of its recorder
// alike. The blank lines before and after the block stay without it, which is why the expected
// text begins with a bare line feed and ends with two.
TEST(Golden, LinePrefixStartsEveryStatementLine)
{
    std::ostringstream out;
    Block(AUI::kPickOne, 1, true, "").Write(out, AQVString("%"));
    EXPECT_EQ(out.str(),
              "\n%*OpenUI *MediaType: PickOne\n%*OrderDependency: 10.0 AnySetup *MediaType\n"
              "%*DefaultMediaType: Plain\n%*MediaType Plain/Plain: \"<</MediaType(Plain)>>setpagedevice\"\n"
              "%*CloseUI: *MediaType\n\n");
}

// A translation or a starred kind does not make an object count as filled. AWord::Write depends on
// this: a word that has nothing but a translation writes no bytes.
TEST(Golden, EmptinessFollowsTheValueTextOnly)
{
    EXPECT_TRUE(AStringValue(nullptr, nullptr).IsEmpty());
    EXPECT_TRUE(AStringValue("", "Shown").IsEmpty());
    // The custom flag leaves the text empty although the rectangle has a size.
    EXPECT_TRUE(APaperValue(true, Rect(612, 792), false, 1).IsEmpty());
    EXPECT_FALSE(AQuotedValue("x").IsEmpty());
    EXPECT_TRUE(AWord(AQVString(), AQVString("t"), 2).IsEmpty());
}

// A decimal comma in the process's locale changes nothing in the numbers.
struct DecimalComma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3 asks for groups of three digits. Without it the thousands
    // separator would not be used, and 1234.5 would print as 1234,5 instead of 1.234,5.
    std::string do_grouping() const override { return "\3"; }
};

// The numbers have four or more digits before the point, so both a decimal comma and a grouping
// separator would show if the global locale reached the builders.
TEST(Golden, TwoDecimalsStayWithAPointUnderADecimalCommaLocale)
{
    // The new locale takes ownership of the facet and deletes it, so there is no delete here. The
    // call returns the locale that was in force, which is kept to be put back.
    std::locale const previous = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    // A stream takes the global locale when it is constructed, so the probe has to be made after
    // the switch.
    std::ostringstream probe;
    probe << 1234.5;
    std::string const paper = Written(APaperValue(false, PMRect{0, 0, 1841.89, 1595.2756}, true, 1.05));
    // The order goes through Whole and the limits through TwoDecimals, so this one value covers
    // both ways of formatting; 1000 would turn into 1.000 if Whole followed the global locale.
    std::string const points = Written(ACustomPageSizeValue(1000L, 36.0, 1612.5));
    std::string const whole = Written(ACustomPageSizeValue(1000L, 0L, 12345L));
    // Put back before any check, because a failing ASSERT_EQ leaves the test at once and later
    // tests would then run under the changed locale.
    std::locale::global(previous);

    // Shows that the switch took effect on an ordinary stream. Otherwise the expectations below
    // could pass without having tested anything.
    ASSERT_EQ(probe.str(), "1.234,5") << "the locale under test does not use a decimal comma";
    EXPECT_EQ(paper,
              ": \"<</PageSize[1595.28 1841.89] /ImagingBBox null/cupsBorderlessScalingFactor 1.05>> setpagedevice\"");
    EXPECT_EQ(points, ": 1000 points 36.00 1612.50");
    EXPECT_EQ(whole, ": 1000 int 0 12345");
}

// A string that does not convert to UTF-8 is replaced by one marker text,
// between the same separators and quotes, by every object and reply line.
TEST(Golden, LoneSurrogateIsWrittenAsTheMarkerEverywhere)
{
    AQVString const bad = ppdmodeltest::WithLoneSurrogate();
    // Spelled out again here, so a change to the text in PPDOutput.cpp has to be made in this
    // place as well.
    std::string const marker = "<<<String contains invalid characters>>>";

    AKeyWordRecorder recorder(bad);
    recorder.SetDefault(AWord(bad, AQVString()));
    // The broken string is just the translation of the value and of the word. Their own texts, "v"
    // and "o", must stay readable beside the marker, since each string is converted separately.
    recorder.AddMainWord(AStringValue(AQVString("v"), bad), AWord(AQVString("o"), bad));
    AUI block(AWord(AQVString("K"), bad), AUI::kPickOne);
    // The group's name is written when it opens and when it closes, so the marker is expected
    // twice.
    AGroup group(AStringValue(bad, AQVString()));

    // The rows hold finished strings, so the objects are written while the array is being filled.
    // For the page-device invocation the builder joins key and value into one string first, so the
    // marker replaces the whole text between the quotes. The UI block is compared up to the end of
    // its first statement line: 12 characters before the marker, and 10 after it for ": PickOne"
    // and the line feed.
    struct Row {
        char const* name;
        std::string written;
        std::string expected;
    } const rows[] = {
        {"plain value", Written(AStringValue(bad, AQVString())), ": " + marker},
        {"plain translation", Written(AStringValue(AQVString("v"), bad)), ": v/" + marker},
        {"quoted value", Written(AQuotedValue(bad)), ": \"" + marker + "\""},
        {"invocation", Written(AInvocationValue(bad)), ": \"" + marker + "\""},
        {"page-device invocation", Written(AInvocationHelper(AQVString("K"), bad)), ": \"" + marker + "\""},
        {"word", Written(AWord(bad, AQVString())), " " + marker},
        {"recorder", Written(recorder),
         "*Default" + marker + ": " + marker + "\n*" + marker + " o/" + marker + ": v/" + marker + "\n"},
        {"UI block", Written(block).substr(0, 12 + marker.size() + 10), "\n*OpenUI *K/" + marker + ": PickOne\n"},
        {"group", Written(group), "\n*OpenGroup: " + marker + "\n*CloseGroup: " + marker + "\n"},
        {"error line", ppdmodeltest::StandardError([&] { PrintError(bad); }), "ERR " + marker + "\n"},
        {"warning line", ppdmodeltest::StandardError([&] { PrintWarning(bad); }), "WAR " + marker + "\n"},
        {"finish line", ppdmodeltest::StandardError([&] { PrintFinish(bad); }), "FIN " + marker + "\n"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(row.written, row.expected) << row.name;
}

// A reply line is a prefix, the text and a line feed. An empty text still leaves the prefix with
// its trailing space.
TEST(Golden, ReplyLines)
{
    EXPECT_EQ(ppdmodeltest::StandardError([] { PrintFinish(AQVString()); }), "FIN \n");
    EXPECT_EQ(ppdmodeltest::StandardError([] { PrintFinish(AQVString("GETPPD")); }), "FIN GETPPD\n");
    EXPECT_EQ(ppdmodeltest::StandardError([] { PrintWarning(AQVString("Resolution list is empty.")); }),
              "WAR Resolution list is empty.\n");
    EXPECT_EQ(ppdmodeltest::StandardError([] { PrintError(AQVString("Unknow command X")); }), "ERR Unknow command X\n");
    // Letters outside ASCII convert to UTF-8 and appear unchanged, in contrast to the lone
    // surrogate in the test above.
    EXPECT_EQ(ppdmodeltest::StandardError([] { PrintError(AQVString("Größe")); }), "ERR Größe\n");
}

}  // namespace
