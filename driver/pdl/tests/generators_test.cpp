// Every generator of the PCL and QLM servers over the test printers: key and
// job settings give exact bytes. The templates print their key and each
// parameter between brackets ("media-size[+002][]"), plain templates are
// "<name>".
#include "PDLTestSupport.h"

#include <pdl/PDLClock.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

using namespace pdl_test;
using trvutils::AQVString;

namespace {

// Checks the bytes a PDL server answers for a command key, one table row at a time. A row names a
// printer model, a key, changes to the default letter job and the expected bytes. Check passes the
// row to Run, which builds printer information, job and server afresh, hands over the parameters
// and asks for the command. The rows of a test share one loaded database, while the fixed clock
// and time zone are process-wide and have to be put back by a test that changes them.
char const kTest[] = "PDL_Test_Printer";
char const kPlain[] = "PDL_Plain_Printer";

using JobSetup = std::function<void(FakeJobSettings&)>;

// Two bytes, high byte first: 300 is 0x012C and gives 01 2C. Higher bits are dropped, so 65536
// would give 00 00.
std::string Word(int value)
{
    return std::string{static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Byte(int value)
{
    // The count-and-character constructor keeps a zero byte as a string of length one. Negative
    // values give their two's complement byte, so -15 becomes F1.
    return std::string(1, static_cast<char>(value & 0xFF));
}

// Filled by position, so the order of the fields matters to each table below. A null job leaves
// the default letter job unchanged. The two optional fields can be left off the end of a row;
// unset means that the parameter is not passed at all, which differs from passing 0.
struct Case {
    char const* model;
    char const* key;
    JobSetup job;
    std::string expected;
    std::optional<long long> counter = std::nullopt;  // "DynamicCounterValue"
    std::optional<unsigned int> rasterWidth = std::nullopt;
};

class Generators : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The date commands give local time, so the zone is pinned as well as the clock. tzset
        // makes the C library take up the new value.
        setenv("TZ", "UTC0", 1);
        tzset();
        SetPDLClock(1000000000);  // 2001-09-09 01:46:40 UTC, a Sunday
    }
    static void TearDownTestSuite()
    {
        // Runs once after the last test of the suite, so that later suites in the same process do
        // not inherit its clock and zone.
        SetPDLClock(std::nullopt);
        unsetenv("TZ");
        tzset();
    }

    // GoogleTest constructs a new fixture for each test, so the database is loaded once per test
    // and shared by the rows within it.
    Generators() : manager_(LoadTestDatabase()) {}

    // Gets the command for one row. Information, job and server are local to the call, so nothing
    // set for one row reaches the next through them.
    std::string Run(Case const& c)
    {
        auto info = MakePrinterInformation(manager_.Get(), c.model);
        FakeJobSettings job;
        // The defaults go in first so that the row's own settings can override them.
        SetLetterColourJob(job);
        // A row's nullptr becomes an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (c.job)
            c.job(job);
        // The server is given plain pointers to the information and the job. Both are declared
        // before it and therefore destroyed after it.
        ASharedObjectPtr<IPDLServer> server(IPDLServer::Create(info.Get(), &job), false);
        // This text equals no expected value in the tables, so a missing server shows up as a
        // failed comparison instead of a null dereference.
        if (!server)
            return "(no server)";
        trvutils::ADictionary parameters;
        parameters.Create();
        // The counter travels as a signed char: 201 is stored as -55, which has the same bit
        // pattern, C9. A row with 0 still sets the parameter, because the test is on the optional
        // and not on its value.
        if (c.counter)
            parameters.SetData(AQVString("DynamicCounterValue"), static_cast<signed char>(*c.counter));
        if (c.rasterWidth)
            parameters.SetData(AQVString("RasterWidth"), *c.rasterWidth);
        // The parameters have to be in place before the command is requested, since the raster
        // width and the counter change the answer.
        server->SetParameters(parameters);
        return Bytes(server->GetCommand(AQVString(c.key)));
    }

    void Check(Case const& c)
    {
        // Rows of a table fail at the same source line, so the trace names the model, the key and
        // the expected bytes in readable form.
        SCOPED_TRACE(std::string(c.model) + " " + c.key + " -> " +
                     Shown(trvutils::ABuffer(c.expected.data(), c.expected.size())));
        // Kept in a variable so that the comparison and the failure message show the same answer
        // from a single run.
        std::string const got = Run(c);
        EXPECT_EQ(got, c.expected) << Shown(trvutils::ABuffer(got.data(), got.size()));
    }

    // Holds the reference that keeps the database alive while Run passes its raw pointer around.
    ASharedObjectPtr<IAttributeMgr> manager_;
};

// These keys take nothing from the job, so the default job is enough and the answer is the bare
// template.
TEST_F(Generators, TemplateOnlyKeysAnswerTheirTemplate)
{
    // Adding 4 to the key skips its "pdl-" prefix: "pdl-reset" is expected to answer "<reset>".
    for (char const* key : {"pdl-language-version",
                            "pdl-reset",
                            "pdl-end-job",
                            "pdl-end-job-pjl",
                            "pdl-form-feed",
                            "pdl-cancel",
                            "pdl-media-source-auto-pick",
                            "pdl-raster-cmd-start",
                            "pdl-media-size-perf-skip-full",
                            "pdl-raster-begin",
                            "pdl-raster-end",
                            "pdl-raster-plane-size-begin",
                            "pdl-raster-plane-size-end",
                            "pdl-raster-plane-size-end-final",
                            "pdl-raster-cmd-skip",
                            "pdl-raster-cmd-end",
                            "pdl-raster-cmd-skip-last",
                            "pdl-raster-cmd-transfer-row",
                            "pdl-raster-compression-level-0",
                            "pdl-raster-compression-level-2",
                            "pdl-move-cap-vertical-begin",
                            "pdl-move-cap-vertical-end",
                            "pdl-uni-directional-printing",
                            "pdl-raster-cmd-skip-zero-vert",
                            "pdl-ruthel-special1",
                            "pdl-ruthel-special2",
                            "pdl-ruthel-depletion0",
                            "pdl-ruthel-depletion3ch",
                            "pdl-ruthel-shingling3",
                            "pdl-dynamic-device-info-request-start",
                            "pdl-dask-configuration-command1",
                            "pdl-dask-configuration-command2"})
        Check({kTest, key, nullptr, "<" + std::string(key + 4) + ">"});
}

TEST_F(Generators, PageAndMediaCommands)
{
    auto banner = [](FakeJobSettings& j) { j.Set("GetPhysicalMediaSizeBanner", true); };
    // 72 points high and 36 wide, that is 1 by 0.5 inch. At 600 dpi this makes 600 dots down and
    // 300 across, and the width is sent first. The size code name stays "letter", so the custom
    // flag alone changes the media size to +101.
    auto custom = [](FakeJobSettings& j) {
        j.Set("GetPhysicalMediaSizeIsCustom", true).Set("GetPhysicalPaperRect", PMRect{0, 0, 72, 36});
    };
    // An empty expected string means that the server answers with no bytes. The default raster
    // width 5100 is 612 points at 600 dpi (612 / 72 * 600), and a RasterWidth of 0 counts as not
    // given. The page count is sent up to 65535; 65536, -1 and any count in a duplex job are sent
    // as 0. Orientation names are case-sensitive: "Landscape" falls back to portrait.
    Case const cases[] = {
        {kTest, "pdl-flush-raster", nullptr, std::string(4, '\0')},
        {kTest, "pdl-form-feed-banner", nullptr, ""},
        {kTest, "pdl-form-feed-banner", banner, "<form-feed-banner>"},
        {kTest, "pdl-set-margins", nullptr, ""},
        {kTest, "pdl-set-margins", banner, "set-margins[0]"},
        {kPlain, "pdl-set-margins", nullptr, "set-margins[0]"},
        {kTest, "pdl-media-size", nullptr, "media-size[+002][]"},
        {kTest, "pdl-media-size", custom, "media-size[+101][]"},
        {kTest, "pdl-media-size", banner, "media-size[+002][<media-size-perf-skip>]"},
        {kTest, "pdl-media-size", [](FakeJobSettings& j) { j.Set("GetPhysicalMediaSizeCodeName", "disc"); },
         "media-size[+098][]"},
        // 300 x 600 dots at 600 dpi across.
        {kTest, "pdl-paper-width-height", nullptr, ""},
        {kTest, "pdl-paper-width-height", custom, "paper-width-height[" + Word(300) + "][" + Word(600) + "]"},
        {kTest, "pdl-paper-width-height",
         [](FakeJobSettings& j) {
             // The custom flag is not set here: the roll's code name is enough to have the
             // dimensions sent.
             j.Set("GetPhysicalMediaSizeCodeName", "roll-101").Set("GetPhysicalPaperRect", PMRect{0, 0, 72, 36});
         },
         "paper-width-height[" + Word(300) + "][" + Word(600) + "]"},
        {kTest, "pdl-media-type", nullptr, "media-type[20]"},
        {kTest, "pdl-media-type-sub-type", nullptr, "media-type-sub-type[" + Word(300) + "]"},
        {kTest, "pdl-print-quality", nullptr, "print-quality[<quality-normal>]"},
        {kTest, "pdl-print-quality", [](FakeJobSettings& j) { j.Set("GetAdjustedPrintQuality", "best"); },
         "print-quality[<quality-best>]"},
        {kTest, "pdl-print-quality", [](FakeJobSettings& j) { j.Set("GetAdjustedPrintQuality", "draft"); }, ""},
        {kTest, "pdl-vertical-skip", nullptr, "resolution[300]"},
        {kTest, "pdl-resolution", nullptr, "resolution[600]"},
        {kTest, "pdl-raster-data-format-borrane-rgb", nullptr,
         "raster-data-format-borrane-rgb[" + Word(600) + "][" + Word(300) + "]"},
        {kTest, "pdl-max-raster-width", nullptr, "max-raster-width[5100]"},
        {kTest, "pdl-max-raster-width", nullptr, "max-raster-width[5100]", std::nullopt, 0u},
        {kTest, "pdl-max-raster-width", nullptr, "max-raster-width[100]", std::nullopt, 100u},
        {kTest, "pdl-media-sensor-on", nullptr, ""},
        {kTest, "pdl-media-sensor-on", [](FakeJobSettings& j) { j.Set("GetMediaWidthSensor", true); },
         "<media-sensor-on>"},
        {kPlain, "pdl-media-sensor-on", [](FakeJobSettings& j) { j.Set("GetMediaWidthSensor", true); }, ""},
        {kTest, "pdl-page-count", [](FakeJobSettings& j) { j.Set("GetTotalSidesImaged", 300); },
         "page-count[" + Word(300) + "]"},
        {kTest, "pdl-page-count",
         [](FakeJobSettings& j) { j.Set("GetTotalSidesImaged", 300).Set("GetDuplexSetting", true); },
         "page-count[" + Word(0) + "]"},
        {kTest, "pdl-page-count", [](FakeJobSettings& j) { j.Set("GetTotalSidesImaged", 65536); },
         "page-count[" + Word(0) + "]"},
        {kTest, "pdl-page-count", [](FakeJobSettings& j) { j.Set("GetTotalSidesImaged", 65535); },
         "page-count[" + Word(65535) + "]"},
        {kTest, "pdl-page-count", [](FakeJobSettings& j) { j.Set("GetTotalSidesImaged", -1); },
         "page-count[" + Word(0) + "]"},
        {kTest, "pdl-full-bleed-oversprays", nullptr, ""},
        // Overspray 36 and 28 (1/2400 inch) at 300 and 600 dpi: 4.5 -> 5, 7.
        {kTest, "pdl-full-bleed-oversprays",
         [](FakeJobSettings& j) {
             // 36 * 300 / 2400 is 4.5 and 28 * 600 / 2400 is 7. The half shows that the result is
             // rounded up, where truncation would give 4. Without the full bleed flag nothing is
             // sent, as the row above shows.
             j.Set("GetPhysicalMediaSizeFullBleed", true).Set("GetPhysicalMediaSizeCodeName", "disc");
         },
         "full-bleed-oversprays[" + Word(5) + "][" + Word(7) + "]"},
        {kTest, "pdl-minimize-bottom-margin", [](FakeJobSettings& j) { j.Set("GetMinimizeBottomMargin", true); }, ""},
        {kTest, "pdl-minimize-bottom-margin",
         [](FakeJobSettings& j) { j.Set("GetMinimizeBottomMarginSupport", true).Set("GetMinimizeBottomMargin", true); },
         "minimize-bottom-margin[<minimize-bottom-margin-on>]"},
        {kTest, "pdl-minimize-bottom-margin", [](FakeJobSettings& j) { j.Set("GetMinimizeBottomMarginSupport", true); },
         "minimize-bottom-margin[<minimize-bottom-margin-off>]"},
        {kTest, "pdl-page-orientation", nullptr, "page-orientation[<page-orientation-portrait>]"},
        {kTest, "pdl-page-orientation", [](FakeJobSettings& j) { j.Set("GetPageOrientation", "landscape"); },
         "page-orientation[<page-orientation-landscape>]"},
        {kTest, "pdl-page-orientation", [](FakeJobSettings& j) { j.Set("GetPageOrientation", "reverse-portrait"); },
         "page-orientation[<page-orientation-reverse-portrait>]"},
        {kTest, "pdl-page-orientation", [](FakeJobSettings& j) { j.Set("GetPageOrientation", "reverse-landscape"); },
         "page-orientation[<page-orientation-reverse-landscape>]"},
        {kTest, "pdl-page-orientation", [](FakeJobSettings& j) { j.Set("GetPageOrientation", "Landscape"); },
         "page-orientation[<page-orientation-portrait>]"},
        {kTest, "pdl-flip-vertical", nullptr, "flip-vertical[" + Byte(0) + "]"},
        {kTest, "pdl-raster-data-format-krgb", nullptr,
         "raster-data-format-krgb[" + Word(600) + "][" + Word(300) + "][" + Word(600) + "][" + Word(300) + "]"},
        {kTest, "pdl-raster-data-format-rgb", nullptr, "raster-data-format-rgb[" + Word(600) + "][" + Word(300) + "]"},
    };
    // Check uses a non-fatal expectation, so a wrong row does not hide the results of the rows
    // after it.
    for (Case const& c : cases)
        Check(c);
}

TEST_F(Generators, PaperSources)
{
    // The expected bytes can hold two commands: the source itself and, for some sources, an
    // auto-pick command straight after it. ManualFeed and RearManualFeed share a source and differ
    // just in that second part. Names without an entry of their own, such as "disc-tray", come out
    // as tray one.
    struct Row {
        char const* source;
        std::string bytes;
    } const rows[] = {
        {"Tray1", "media-source[<media-source-tray-one>]"},
        {"Tray2", "media-source[<media-source-tray-two>]"},
        {"Hagaki", "media-source[<media-source-hagaki>]"},
        {"ManualFeed", "media-source[<media-source-manual-feed>]"},
        {"RearManualFeed", "media-source[<media-source-manual-feed>]<media-source-auto-pick-disabled>"},
        {"Autoselect", "media-source[<media-source-auto-select>]"},
        {"UpperThenLower", "media-source[<media-source-upper-then-lower>]<media-source-auto-pick>"},
        {"LowerThenUpper", "media-source[<media-source-lower-then-upper>]<media-source-auto-pick>"},
        {"PhotoTray", "media-source[<media-source-photo-tray>]<media-source-auto-pick>"},
        {"CDTray", "media-source[<media-source-cd-tray>]<media-source-auto-pick-disabled>"},
        {"SpecialTray", "media-source[<media-source-manual-feed>]<media-source-auto-pick-disabled>"},
        {"disc-tray", "media-source[<media-source-tray-one>]"},
        {"tray1", "media-source[<media-source-tray-one>]"},
        {"", "media-source[<media-source-tray-one>]"},
    };
    for (Row const& r : rows) {
        // Copied into the lambdas by value, so the text behind c_str() lives as long as the Case
        // that holds the lambda, and so for the whole of Run.
        std::string const source = r.source;
        Check({kTest, "pdl-media-source",
               [source](FakeJobSettings& j) { j.Set("GetMediaSourceCodeName", source.c_str()); }, r.bytes});
        // Banner paper takes the banner source whatever the source is.
        Check({kTest, "pdl-media-source",
               [source](FakeJobSettings& j) {
                   // The expected bytes end at the bracket, so the auto-pick command that
                   // PhotoTray or CDTray would add is gone as well.
                   j.Set("GetMediaSourceCodeName", source.c_str()).Set("GetPhysicalMediaSizeBanner", true);
               },
               "media-source[<media-source-tray-one-banner>]"});
    }
    // Preloading has its own key but fills the same media-source template, here without looking at
    // a particular source.
    Check({kTest, "pdl-media-source-preload", nullptr, "media-source[<media-source-preload>]"});
}

TEST_F(Generators, ColourCommands)
{
    // The ids used below sit on the edges of the ranges: 2 is still sRGB, 3 and 7 are AdobeRGB,
    // and 8 and -1 fall to ColorSync-ICM. Application-managed colour overrides the id, so 3 then
    // gives ColorSync-ICM too.
    auto profile = [](long long id) { return [id](FakeJobSettings& j) { j.Set("GetColorSyncProfileID", id); }; };
    // The colour flag has to be off for the grayscale mode to count; the default colour job
    // answers 0. An unknown mode such as "sepia" is sent as 1, like "high-quality".
    auto grey = [](char const* mode) {
        return [mode](FakeJobSettings& j) { j.Set("IsColorColorMode", false).Set("GetGrayscaleMode", mode); };
    };
    // Levels are sent around a midpoint of 4. Ink density 2 gives 4 + 2 = 6, and -4 gives 0.
    // Brightness stays at 4 while the levels equal their defaults, even when both are 2. A yellow
    // level or a saturation default that differs from its counterpart turns the brightness byte to
    // 0.
    Case const cases[] = {
        {kTest, "pdl-color-space-mode", nullptr, "color-space-mode[<color-space-sRGB>]"},
        {kTest, "pdl-color-space-mode", profile(2), "color-space-mode[<color-space-sRGB>]"},
        {kTest, "pdl-color-space-mode", profile(3), "color-space-mode[<color-space-AdobeRGB>]"},
        {kTest, "pdl-color-space-mode", profile(7), "color-space-mode[<color-space-AdobeRGB>]"},
        {kTest, "pdl-color-space-mode", profile(8), "color-space-mode[<color-space-ColorSync-ICM>]"},
        {kTest, "pdl-color-space-mode", profile(-1), "color-space-mode[<color-space-ColorSync-ICM>]"},
        {kTest, "pdl-color-space-mode",
         [](FakeJobSettings& j) { j.Set("GetColorMode", "application-managed").Set("GetColorSyncProfileID", 3); },
         "color-space-mode[<color-space-ColorSync-ICM>]"},
        {kTest, "pdl-color-tone", nullptr, "color-tone[" + Byte(4) + "]"},
        {kTest, "pdl-color-saturation", nullptr, "color-saturation[" + Byte(4) + "]"},
        {kTest, "pdl-color-brightness", nullptr, "color-brightness[" + Byte(4) + "]"},
        {kTest, "pdl-color-brightness",
         [](FakeJobSettings& j) { j.Set("GetBrightnessLevelSetting", 2).Set("GetBrightnessDefaultLevelSetting", 2); },
         "color-brightness[" + Byte(4) + "]"},
        {kTest, "pdl-color-brightness", [](FakeJobSettings& j) { j.Set("GetYellowAdjustmentLevelSetting", 1); },
         "color-brightness[" + Byte(0) + "]"},
        {kTest, "pdl-color-brightness", [](FakeJobSettings& j) { j.Set("GetSaturationDefaultLevelSetting", 1); },
         "color-brightness[" + Byte(0) + "]"},
        {kTest, "pdl-ink-density", [](FakeJobSettings& j) { j.Set("GetInkDensityLevelSetting", 2); },
         "ink-density[" + Byte(6) + "]"},
        {kTest, "pdl-ink-density", [](FakeJobSettings& j) { j.Set("GetInkDensityLevelSetting", -4); },
         "ink-density[" + Byte(0) + "]"},
        {kTest, "pdl-color-on-page", nullptr, "color-on-page[" + Byte(1) + "]"},
        {kTest, "pdl-color-mode", nullptr, "color-mode[" + Byte(0) + "]"},
        {kTest, "pdl-color-mode", grey("high-quality"), "color-mode[" + Byte(1) + "]"},
        {kTest, "pdl-color-mode", grey("black-only"), "color-mode[" + Byte(2) + "]"},
        {kTest, "pdl-color-mode", grey("photocopy-fax"), "color-mode[" + Byte(3) + "]"},
        {kTest, "pdl-color-mode", grey("sepia"), "color-mode[" + Byte(1) + "]"},
    };
    for (Case const& c : cases)
        Check(c);
}

TEST_F(Generators, DryTimeAndDuplex)
{
    // Sets the three values that the dry time depends on together, so that a row states just the
    // feed and the time.
    auto duplex = [](char const* feed, long long dry) {
        return [feed, dry](FakeJobSettings& j) {
            j.Set("GetDuplexSetting", true).Set("GetDuplexFeedSetting", feed).Set("GetInkDryTimeSetting", dry);
        };
    };
    // Dry times from -15 to 30 are sent as they are, and 31 and -16 just outside become 0. The
    // value is cut to a byte before that range applies: 268 is 256 + 12 and is sent as 12. The
    // test printer needs automatic duplex, spelled in lower case, before it sends a dry time,
    // while the plain printer sends it for a simplex job.
    Case const cases[] = {
        {kTest, "pdl-ink-dry-time", [](FakeJobSettings& j) { j.Set("GetInkDryTimeSetting", 10); }, ""},
        {kTest, "pdl-ink-dry-time", duplex("automatic", 31), "ink-dry-time[" + Byte(0) + "]"},
        {kTest, "pdl-ink-dry-time", duplex("automatic", -16), "ink-dry-time[" + Byte(0) + "]"},
        {kTest, "pdl-ink-dry-time", duplex("automatic", 30), "ink-dry-time[" + Byte(30) + "]"},
        {kTest, "pdl-ink-dry-time", duplex("automatic", -15), "ink-dry-time[" + Byte(-15) + "]"},
        {kTest, "pdl-ink-dry-time", duplex("automatic", 256 + 12), "ink-dry-time[" + Byte(12) + "]"},
        {kTest, "pdl-ink-dry-time", duplex("Automatic", 10), ""},
        {kPlain, "pdl-ink-dry-time", [](FakeJobSettings& j) { j.Set("GetInkDryTimeSetting", 10); },
         "ink-dry-time[" + Byte(10) + "]"},
        {kTest, "pdl-duplex-mode", duplex("automatic", 0), "<duplex-mode-automatic>"},
        {kTest, "pdl-duplex-mode", duplex("manual", 0), ""},
        {kTest, "pdl-duplex-mode", nullptr, ""},
    };
    for (Case const& c : cases)
        Check(c);
}

TEST_F(Generators, RasterDataConfigurationByPenKind)
{
    // Black component: 600 x 600 dpi, 2 levels; colour: 300 x 300 dpi, 4 levels.
    std::string const black = Word(600) + Word(600) + Word(2);
    // Each component takes six bytes: two resolutions and the number of levels, as 16-bit words.
    std::string const colour = Word(300) + Word(300) + Word(4);
    // Builds the expected command for a number of black and colour components. The first bracket
    // holds the payload length in decimal: four components give 2 + 4 * 6 = 26.
    auto payload = [&](int blacks, int colours) {
        // The braces choose the initializer-list constructor, so this is two bytes, the format 2
        // and the component count, and not a repeated character.
        std::string p = {2, static_cast<char>(blacks + colours)};
        // Black comes before the colours, and the order is part of the bytes compared.
        for (int i = 0; i < blacks; ++i)
            p += black;
        for (int i = 0; i < colours; ++i)
            p += colour;
        return "raster-data-format[" + std::to_string(p.size()) + "][" + p + "]";
    };
    // Captures just the pointer, which is enough because the names passed in are string literals.
    auto pens = [](char const* name) { return [name](FakeJobSettings& j) { j.Set("GetPenConfig", name); }; };
    // Kind 2 byte for byte: format 2, four components, black then three colours.
    std::string const kind2 = std::string("\x02\x04", 2) + std::string("\x02\x58\x02\x58\x00\x02", 6) +
        std::string("\x01\x2C\x01\x2C\x00\x04", 6) + std::string("\x01\x2C\x01\x2C\x00\x04", 6) +
        std::string("\x01\x2C\x01\x2C\x00\x04", 6);
    // The pieces above contain zero bytes and so carry their lengths by hand. This stops the test
    // if one of those lengths is wrong, before the value is used as a reference.
    ASSERT_EQ(kind2.size(), 26u);
    // Ties the payload helper to bytes written out by hand, so that the rows below do not rest on
    // the helper alone.
    EXPECT_EQ(payload(1, 3), "raster-data-format[26][" + kind2 + "]");
    // The same pens can give different counts on the two printers: "kccmmygg" has 1 + 9 components
    // on the test printer and 1 + 7 on the plain one. Pen names that lead to no known layout give
    // no command at all.
    Case const cases[] = {
        {kTest, "pdl-raster-data-format", pens("k"), payload(1, 0)},
        {kTest, "pdl-raster-data-format", pens("cmy"), payload(0, 3)},
        {kTest, "pdl-raster-data-format", pens("kcmy"), payload(1, 3)},
        {kTest, "pdl-raster-data-format", pens("kccmmy"), payload(1, 5)},
        {kTest, "pdl-raster-data-format", pens("ggz"), payload(0, 3)},
        {kTest, "pdl-raster-data-format", pens("cmyggz"), payload(1, 5)},
        {kTest, "pdl-raster-data-format", pens("kccmmygg"), payload(1, 9)},
        {kPlain, "pdl-raster-data-format", pens("kccmmygg"), payload(1, 7)},
        {kTest, "pdl-raster-data-format", pens("cmycmb"), payload(1, 5)},
        {kTest, "pdl-raster-data-format", pens("cmycmbggz"), payload(1, 9)},
        {kPlain, "pdl-raster-data-format", pens("cmycmbggz"), payload(1, 7)},
        {kTest, "pdl-raster-data-format", pens("odd"), ""},
        {kTest, "pdl-raster-data-format", pens("no-such-pens"), ""},
    };
    for (Case const& c : cases)
        Check(c);
}

// The stamps differ in form as well as in content: the PCL date is raw bytes, the PJL date is
// decimal text with seconds, the local one stops at the minute, and the mobile one is the clock
// value in hexadecimal, where 3b9aca00 is 1000000000.
TEST_F(Generators, TimeStampsAtAFixedClock)
{
    Case const utc[] = {
        {kTest, "pdl-pcl-born-on-date", nullptr,
         "pcl-born-on-date[" + Byte(1) + "][" + Byte(9) + "][" + Byte(9) + "][" + Byte(1) + "][" + Byte(1) + "][" +
             Byte(46) + "][" + Byte(40) + "]"},
        {kTest, "pdl-pjl-born-on-date", nullptr, "pjl-born-on-date[20010909014640]"},
        {kTest, "pdl-born-on-date-mobile", nullptr, "born-on-date-mobile[3b9aca00]"},
        {kTest, "pdl-born-on-date-local", nullptr, "born-on-date-local[200109090146]"},
        // Without born-on dates only the PJL date is sent.
        {kPlain, "pdl-pcl-born-on-date", nullptr, ""},
        {kPlain, "pdl-born-on-date-mobile", nullptr, ""},
        {kPlain, "pdl-born-on-date-local", nullptr, ""},
        {kPlain, "pdl-pjl-born-on-date", nullptr, "pjl-born-on-date[20010909014640]"},
    };
    for (Case const& c : utc)
        Check(c);

    // Two hours east of UTC, 23:30 on Saturday the 8th becomes Sunday 01:30.
    setenv("TZ", "XST-2", 1);
    tzset();
    // Taking 2:16:40 from 01:46:40 lands on 23:30:00 the day before, so that the zone shift
    // crosses midnight and moves the day as well as the hour.
    SetPDLClock(1000000000 - 2 * 3600 - 16 * 60 - 40);  // 2001-09-08 23:30:00 UTC
    Check({kTest, "pdl-pcl-born-on-date", nullptr,
           "pcl-born-on-date[" + Byte(1) + "][" + Byte(9) + "][" + Byte(9) + "][" + Byte(1) + "][" + Byte(1) + "][" +
               Byte(30) + "][" + Byte(0) + "]"});
    Check({kTest, "pdl-pjl-born-on-date", nullptr, "pjl-born-on-date[20010909013000]"});
    Check({kTest, "pdl-born-on-date-local", nullptr, "born-on-date-local[200109090130]"});
    // This stamp ignores the zone: 1000000000 - 8200 is 999991800, or 3b9aa9f8 in hexadecimal.
    Check({kTest, "pdl-born-on-date-mobile", nullptr, "born-on-date-mobile[3b9aa9f8]"});
    // The suite's setup runs just once, so the zone and clock it chose are restored here for tests
    // that run afterwards.
    setenv("TZ", "UTC0", 1);
    tzset();
    SetPDLClock(1000000000);
}

TEST_F(Generators, SwitchesAndTheDynamicCounter)
{
    auto sensor = [](FakeJobSettings& j) { j.Set("GetMediaWidthSensor", true); };
    // Sets the support flag along with the mode, since the mode alone sends nothing, as the first
    // quiet-mode row shows.
    auto quiet = [](bool on) {
        return [on](FakeJobSettings& j) { j.Set("GetQuietModeSupport", true).Set("GetQuietMode", on); };
    };
    // The last value in the counter rows is the DynamicCounterValue. The test printer answers 0
    // and 200 to 202 with that byte, and gives no command for 199, 203 and 255. The plain printer
    // sends nothing with or without a counter, so a missing one does no harm there.
    Case const cases[] = {
        {kTest, "pdl-media-sensor-on-off", sensor, "media-sensor-on-off[<media-sensor-on-off-on>]"},
        {kTest, "pdl-media-sensor-on-off", nullptr, "media-sensor-on-off[<media-sensor-on-off-off>]"},
        {kPlain, "pdl-media-sensor-on-off", sensor, ""},
        {kTest, "pdl-media-sensor-ulvarn-on-off", sensor,
         "media-sensor-ulvarn-on-off[<media-sensor-ulvarn-on-off-on>]"},
        {kTest, "pdl-media-sensor-ulvarn-on-off", nullptr,
         "media-sensor-ulvarn-on-off[<media-sensor-ulvarn-on-off-off>]"},
        {kTest, "pdl-quiet-mode", [](FakeJobSettings& j) { j.Set("GetQuietMode", true); }, ""},
        {kTest, "pdl-quiet-mode", quiet(true), "quiet-mode[<quiet-mode-on>]"},
        {kTest, "pdl-quiet-mode", quiet(false), "quiet-mode[<quiet-mode-off>]"},
        {kTest, "pdl-dynamic-device-info-request", nullptr, "dynamic-device-info-request[" + Byte(201) + "]", 201},
        {kTest, "pdl-dynamic-device-info-request", nullptr, "dynamic-device-info-request[" + Byte(0) + "]", 0},
        {kTest, "pdl-dynamic-device-info-request", nullptr, "dynamic-device-info-request[" + Byte(200) + "]", 200},
        {kTest, "pdl-dynamic-device-info-request", nullptr, "dynamic-device-info-request[" + Byte(202) + "]", 202},
        {kTest, "pdl-dynamic-device-info-request", nullptr, "", 199},
        {kTest, "pdl-dynamic-device-info-request", nullptr, "", 203},
        {kTest, "pdl-dynamic-device-info-request", nullptr, "", 255},
        {kPlain, "pdl-dynamic-device-info-request", nullptr, "", 201},
        {kPlain, "pdl-dynamic-device-info-request", nullptr, ""},  // no counter needed
    };
    for (Case const& c : cases)
        Check(c);
    // Supported, but the renderer set no counter.
    EXPECT_THROW(Run({kTest, "pdl-dynamic-device-info-request", nullptr, ""}), trvutils::AQVNotFoundException);
}

}  // namespace
