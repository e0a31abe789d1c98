// The start program's reading of the queue's PPD and the job's options (the
// queue PPD reader, the option list) against the driver's through libcups:
// for the queue's PPDs and a table of jobs the rasterizer gets the same
// options and the same copy of the PPD; what the reader does not read it
// refuses, and the job is then the driver's.
#include <rasterjob/CustomDiameters.h>
#include <rasterjob/CustomDiscSize.h>
#include <rasterjob/JobPPD.h>
#include <frontend/LibcupsPPDView.h>
#include <rasterjob/PreFilterOptions.h>
#include <rasterjob/StartOptions.h>
#include <rasterjob/SystemColorMode.h>

#include <frontend/ACupsOptions.h>
#include <queueppd/JobOptionList.h>
#include <queueppd/QueueDefaults.h>
#include <queueppd/QueuePPD.h>

#include "support/ShippedPPD.h"
#include "support/TextPPD.h"

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <optional>
#include <regex>
#include <string>

namespace {

using rasterjob_test::ShippedPPDText;
using rasterjob_test::TextPPD;

// The queue's PPD with the defaults an administrator set (the scheduler
// writes each "*DefaultX:" line again in its place).
std::string WithDefault(std::string text, std::string const& keyword, std::string const& choice)
{
    std::regex const line("\\*Default" + keyword + ": [^\n]*");
    return std::regex_replace(text, line, "*Default" + keyword + ": " + choice);
}

template <typename Options>
std::string JobCopy(std::string const& ppd, Options const& options)
{
    return JobPPDText(ppd, [&options](std::string const& keyword) {
        char const* value = options.Get(keyword.c_str());
        return std::string(value != nullptr ? value : "");
    });
}

// The rasterizer's options and PPD copy as the driver gives them through
// libcups (the steps of the job's early start and of the rasterizer's
// options); empty when it waits for the model.
std::string DriverLaunch(std::string const& text, char const* job)
{
    TextPPD const ppd(text);
    if (ppd.Get() == nullptr)
        return "no PPD";
    ACupsOptions options{trvutils::AQVString(job)};
    for (char const* name : {"PageSize", "media"}) {
        if (FindCustomDiscSize(ppd.Get(), options.Get(name)))
            return {};
    }
    if (std::optional<std::string> const mode =
            ColorModeOfSystemSwitch(ppd.Get(), options.Get("print-color-mode"), options.Get("TRVColorMode")))
        options.Set("TRVColorMode", mode->c_str());
    for (auto const& [name, choice] : QueueDefaultsNotNamed(
             LibcupsPPDView(ppd.Get()), [&options](char const* n) { return options.Get(n) != nullptr; }))
        options.Set(name.c_str(), choice.c_str());
    std::optional<RasterizerInputs> const inputs = ReadPPDRasterizerInputs(ppd.Get(), options);
    if (!inputs)
        return {};
    std::string const chosen = ChosenProfile(ppd.Get(), options.Get("TRVICCProfileId2"));
    SetRasterizerOptions(*inputs, options);
    NameResolutionAsQueue(ppd.Get(), options);
    if (!chosen.empty() && options.Get("TRVICCProfileId2") != nullptr)
        options.Set("TRVICCProfileId2", chosen.c_str());
    if (std::optional<DiametersHeld> const held = HoldCustomDiameters(ppd.Get(), options.Get("TRVClippingDiameters")))
        options.Set("TRVClippingDiameters", held->value.c_str());
    return std::string(options.GetStringRepresentation().GetUTF8String()) + "\n" + JobCopy(text, options);
}

std::string StartLaunch(std::string const& text, char const* job)
{
    std::string why;
    std::optional<QueuePPD> const ppd = QueuePPD::Read(text, why);
    if (!ppd)
        return "refused: " + why;
    JobOptionList options(job);
    std::optional<RasterizerInputs> const inputs = EarlyRasterizerInputs(*ppd, options, 0x1068);
    if (!inputs)
        return {};
    SetEarlyRasterizerOptions(*ppd, *inputs, options);
    return options.Representation() + "\n" + JobCopy(text, options);
}

TEST(StartOptions, AsTheDriverGivesThemThroughLibcups)
{
    std::string const shipped = ShippedPPDText();
    std::string const administered =
        WithDefault(WithDefault(WithDefault(WithDefault(shipped, "OutputMode", "best"), "MediaType", "disc-glossy"),
                                "PageSize", "Disc80mm"),
                    "TRVICCProfileId2", "c");
    std::string const grey = WithDefault(shipped, "TRVColorMode", "grayscale");
    ASSERT_NE(administered, shipped);
    ASSERT_NE(grey, shipped);
    // After a job, the scheduler writes the keywords a driver's "PPD:" line
    // set first, bare: the icon path as the driver sends it.
    std::string afterJob = shipped;
    std::size_t const icon = afterJob.find("*APPrinterIconPath: \"");
    ASSERT_NE(icon, std::string::npos);
    std::string const iconLine = afterJob.substr(icon, afterJob.find('\n', icon) + 1 - icon);
    afterJob.erase(icon, iconLine.size());
    afterJob.insert(afterJob.find('\n') + 1, "*APPrinterIconPath: " + iconLine.substr(21, iconLine.size() - 23) + "\n");
    struct Case {
        char const* job;
        bool starts;  // whether the start program starts the rasterizer
    };
    Case const cases[] = {
        {"", true},
        {"OutputMode=best", true},
        {"MediaType=disc-glossy OutputMode=best", true},
        {"MediaType=disc-water-resistant OutputMode=normal", true},
        {"TRVColorMode=grayscale", true},
        {"print-color-mode=monochrome", true},
        {"print-color-mode=color TRVColorMode=tintevar", true},
        {"PageSize=Disc80mm", true},
        {"media=Disc80mm", true},
        {"PageSize=Custom.80x80mm", false},
        {"media=custom.226x226", false},
        {"TRVClippingDiameters={inner=100 outer=1300}", true},
        {"TRVClippingDiameters=Custom.50", true},
        {"TRVClippingDiameters={inner=500\\ outer=200}", true},
        {"TRVICCProfileId2=c", true},
        {"TRVICCProfileId2=NONE", true},
        {"Resolution=1200x1200dpi OutputMode=best", true},
        {"com.qv.print.PrintSettingsST.Quality=3 AP_ColorMatchingMode=AP_ApplicationColorMatching", true},
        {"AP_ColorMatchingMode=AP_VendorColorMatching TRVColorOptions=7 TRVColorMode=grayscale", true},
        // Quoting, case and the parser's other forms.
        {"outputmode=BEST mediatype='disc-glossy'", true},
        {"MediaType=\"disc-matte\" job-name='a \\'b\\' c' document-name-supplied=x\\ y", true},
        // (An option first: libcups loses an array the print-quality rule empties.)
        {"finishings=3,4 cupsPrintQuality=5 print-quality=4 number-up=1 Collate", true},
        {"noTRVColorMode", false},
        {"{OutputMode=best media=Disc80mm}", true},
        {"OutputMode=draft", false},
        {"MediaType=disc-foil", false},
        {"PageSize=Disc80mm media=Disc120mm", false},
    };
    std::string const& after = afterJob;
    for (std::string const* ppd : {&shipped, &administered, &grey, &after}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.job) +
                         (ppd == &shipped     ? ""
                              : ppd == &grey  ? " (grey queue)"
                              : ppd == &after ? " (after a job)"
                                              : " (defaults set)"));
            std::string const driver = DriverLaunch(*ppd, c.job);
            EXPECT_EQ(StartLaunch(*ppd, c.job), driver);
            EXPECT_EQ(!driver.empty(), c.starts);
        }
    }
    // The system's grey switch is not undone by the queue's colour mode;
    // the queue's defaults reach the job that names none.
    EXPECT_NE(DriverLaunch(shipped, "print-color-mode=monochrome").find("TRVColorMode=\"grayscale\""),
              std::string::npos);
    EXPECT_NE(DriverLaunch(grey, "").find("TRVColorMode=\"grayscale\""), std::string::npos);
    EXPECT_NE(DriverLaunch(administered, "").find("Resolution=\"1200x1200dpi\""), std::string::npos);
    EXPECT_NE(DriverLaunch(administered, "").find("PageSize=\"Disc80mm\""), std::string::npos);
}

// Changes of the queue's PPD the reader refuses; libcups reads most of them,
// so the driver prints such a queue's jobs itself.
TEST(QueuePPD, RefusesWhatItDoesNotRead)
{
    std::string const shipped = ShippedPPDText();
    std::string why;
    ASSERT_TRUE(QueuePPD::Read(shipped, why)) << why;
    auto replaced = [&shipped](std::string const& from, std::string const& to) {
        std::size_t const at = shipped.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        std::string text = shipped;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    std::string const matte = "*TRVRasterizerOptions disc-matte.normal: \"Resolution=600x600dpi TRVICCProfileId2=b\"";
    struct Case {
        std::string text;
        char const* why;
    };
    Case const cases[] = {
        {shipped.substr(0, shipped.find(matte) + 40), "ends in the middle of a line"},
        {shipped.substr(0, shipped.find("*CloseUI: *OutputMode")), "not closed"},
        {replaced(matte, "*TRVRasterizerOptions disc-matte.normal: \"Resolution=600x600dpi\n*End"),
         "quoted value that does not end"},
        {replaced(matte, matte.substr(0, matte.size() - 1) + std::string(200, ' ') + "\""), "longer than"},
        {replaced("*FormatVersion: \"4.3\"\n", "*FormatVersion: \"4.3\"\r\n"), "control character"},
        {replaced("*FileSystem: False\n", "*FileSystem: False\n*VendorNote: \"x\"\n"), "VendorNote"},
        {replaced("*FileSystem: False\n", "*FileSystem: False\n*Include: \"other.ppd\"\n"), "Include"},
        {replaced("*OutputMode best/Best: \"\"\n",
                  "*OutputMode best/Best: \"\"\n*CloseUI: *OutputMode\n"
                  "*OpenUI *OutputMode/Print Quality: PickOne\n"),
         "twice"},
        {replaced("*DefaultOutputMode: normal\n", "") + "*DefaultOutputMode: best\n", "outside its block"},
        {replaced("*OutputMode best/Best: \"\"\n", "") + "*OutputMode best/Best: \"\"\n", "OutputMode"},
        {replaced("*TRVRasterizerOptions disc-glossy.best:", "*TRVRasterizerOptions disc-matte.normal:"), "twice"},
        {replaced("*PPD-Adobe: \"4.3\"\n", ""), "does not begin"},
        {replaced("*CloseGroup: InstallableOptions\n",
                  "*CloseGroup: InstallableOptions\n*OpenUI *Foo/Foo: PickOne\n*DefaultFoo: a\n*Foo a/A: \"1\"\n"
                  "*CloseUI: *Foo\n"),
         "outside the groups after a group"},
        {replaced("*ModelName:", "*DefaultFoo: a/b\n*ModelName:"), "default's bare value with a slash"},
        {"", "empty"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.why);
        std::string reason;
        EXPECT_FALSE(QueuePPD::Read(c.text, reason));
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
        EXPECT_EQ(StartLaunch(c.text, "").rfind("refused: ", 0), 0u);
    }
}

// The option list against libcups's on the same texts and calls.
TEST(JobOptionList, AsLibcupsParsesAndKeepsOptions)
{
    char const* const texts[] = {
        "",
        "a=1 b=2 A=3",
        "  name='quoted value' other=\"double \\\"quoted\\\"\" tail=x\\ y\\\\z",
        "flag noflag NOcase no",
        "col={a=1 b={c=2}} after=1",
        "{x=1 y=2}",
        "finishings=3,4 list='a,b',c",
        // (A first option: libcups loses an array the print-quality rule empties.)
        "Media=a cupsPrintQuality=5 print-quality=3 media=b",
        "unterminated='abc def",
        "a = b c\t=d",
    };
    for (char const* text : texts) {
        SCOPED_TRACE(text);
        JobOptionList ours(text);
        cups_option_t* theirs = nullptr;
        int count = cupsParseOptions(text, 0, &theirs);
        ours.Set("media", "x");
        count = cupsAddOption("media", "x", count, &theirs);
        ours.Set("print-quality", "4");
        count = cupsAddOption("print-quality", "4", count, &theirs);
        ASSERT_EQ(ours.GetCount(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(ours.GetOptions()[static_cast<std::size_t>(i)].name, theirs[i].name);
            EXPECT_EQ(ours.GetOptions()[static_cast<std::size_t>(i)].value, theirs[i].value);
            EXPECT_STREQ(ours.Get(theirs[i].name), cupsGetOption(theirs[i].name, count, theirs));
        }
        cupsFreeOptions(count, theirs);
    }
}

}  // namespace
