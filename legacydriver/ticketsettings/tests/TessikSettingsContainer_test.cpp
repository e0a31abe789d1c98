// The settings container over a job ticket: its table of conversions, each
// kind of reader, and a job's settings read through it.
#include <ticketsettings/APDEManager.h>
#include <ticketsettings/ATessikSettingsContainer.h>
#include <ticketsettings/ATicketSettingsContainer.h>
#include <ticketsettings/IJobStateKeeper.h>
#include <ticketsettings/JobTicketFromOptions.h>

#include <legacyutility/SettingCodeNames.h>

#include "FixtureDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace classic;

namespace {

// Holds a fixture printer's job settings and a container over a ticket made from option text.
// Tests either call one reader directly, to see its own answer, or go through GetValue, which runs
// the setting's conversions.
class TessikSettingsContainer : public FixtureDatabase {
protected:
    void SetUp() override
    {
        info_ = Info("Ticket_Fixture");
        settings_ = APDEManager().CreateJobSettings(*info_);
    }

    // A container over the job ticket of that option text.
    ATessikSettingsContainer& Over(char const* options)
    {
        // The old container goes before the ticket it was built over is filled again. A reference
        // from an earlier Over call is therefore dead after the next one.
        container_.reset();
        GetJobTicket(ACupsOptions{AQVString(options)}, ticket_);
        container_ = std::make_unique<ATessikSettingsContainer>(ticket_);
        return *container_;
    }
    // The position is an index into kSettingCodeNames. Throwing on an unknown name fails the test
    // instead of dereferencing null.
    ASetting& Setting(std::size_t position)
    {
        ASetting* const setting = settings_->SettingFromCodeName(AQVString(kSettingCodeNames[position]));
        if (setting == nullptr)
            throw std::runtime_error("the fixture lacks a setting");
        return *setting;
    }
    // The value the container gives the setting, as its code string; "-"
    // when it gives none.
    std::string Read(std::size_t position, char const* options)
    {
        ASettingValue value;
        // The value starts empty and stays so when no conversion matches, which is what "-"
        // reports.
        Over(options).GetValue(Setting(position), value);
        return value.empty() ? "-" : ToCodeString(value).GetUTF8String();
    }

    // Members are destroyed in reverse order, so the container goes before the ticket and the
    // settings before the printer information they were created from.
    ASharedObjectPtr<classic::IPrinterInformation> info_;
    std::unique_ptr<AJobSettings> settings_;
    ATamselTicketUnique ticket_;
    std::unique_ptr<ATessikSettingsContainer> container_;
};

TEST_F(TessikSettingsContainer, FortyFiveCodeNamesHaveTwoConversionsEach)
{
    ATessikSettingsContainer const& container = Over("");
    std::vector<AQVString> const names = container.GetCodeNames();
    EXPECT_EQ(names.size(), 45u);
    for (AQVString const& name : names)
        EXPECT_EQ(container.GetConversionCount(name), 2u) << name.GetUTF8String();
    // A name outside the table answers zero conversions rather than an error.
    EXPECT_EQ(container.GetConversionCount(AQVString(kSettingCodeNames[kSettingApplicationSettingsLocked])), 0u);
    EXPECT_EQ(container.GetConversionCount(AQVString("qvpapertype")), 0u);  // code names are case-sensitive

    // A setting outside the table keeps the value it came with, whatever the
    // ticket holds under its name.
    ASettingValue value(true);
    // The value starts as true and the ticket says False, so a conversion that did run would show.
    Over("QVApplicationSettingsLocked=False").GetValue(Setting(kSettingApplicationSettingsLocked), value);
    EXPECT_TRUE(variant_cast<bool>(value));
}

TEST_F(TessikSettingsContainer, PaperSizeFromMedia)
{
    // A valid paper's code string wins over the wrapped container, which
    // would take "PageSize".
    EXPECT_EQ(Read(kSettingPhysicalPaperSize, "media=letter PageSize=nonesuch"), "letter");

    // Width comes first, then height, then the unit, with points when none is given: 4.5 in is 4.5
    // * 72 = 324 points, 2.54 cm is 72 and 1 ft is 864. The word "custom" may have either case
    // shown but must open the value. The zero rows lack a size, have a number that isn't finite
    // and positive, or name an unknown unit.
    struct Row {
        char const* media;
        double width;  // points; 0: no custom size
        double height;
    } const rows[] = {
        {"Custom.4.5x6.25in", 324, 450},
        {"custom.100x200", 100, 200},
        {"Custom.100x200pt", 100, 200},
        {"Custom.2.54x5.08cm", 72, 144},
        {"Custom.25.4x50.8mm", 72, 144},
        {"Custom.1x0.5ft", 864, 432},
        {"customsize", 0, 0},
        {"my-custom.1x2", 0, 0},
        {"Custom.nanx5", 0, 0},
        {"Custom.infx5", 0, 0},
        {"Custom.0x5", 0, 0},
        {"Custom.-1x5", 0, 0},
        {"Custom.1x2furlong", 0, 0},
        {"Custom.1x", 0, 0},
    };
    for (Row const& row : rows) {
        std::string const options = std::string("media=") + row.media;
        ASettingValue value;
        // The reader is called directly, so a refusal isn't hidden by another conversion that
        // might still find a value.
        bool const read = Over(options.c_str()).ReadTicketMedia(Setting(kSettingPhysicalPaperSize), value);
        EXPECT_EQ(read, row.width > 0) << row.media;
        if (!read || value.empty()) {
            EXPECT_TRUE(value.empty()) << row.media;
            continue;
        }
        APaperSizeUnique const& size = variant_cast<APaperSizeUnique>(value);
        // Sizes as different as 324 by 450 and 72 by 144 all compare equal to kCustomPaperSize, so
        // equality says nothing of the measures and the rectangle has to be checked too.
        EXPECT_TRUE(size == kCustomPaperSize) << row.media;
        PMRect const paper = size.GetPaperRect();
        EXPECT_DOUBLE_EQ(paper.right, row.width) << row.media;
        EXPECT_DOUBLE_EQ(paper.bottom, row.height) << row.media;
        EXPECT_EQ(paper.top, 0);
        EXPECT_EQ(paper.left, 0);
    }
}

TEST_F(TessikSettingsContainer, KeyedReadersMatchCodeStringsAndDecimalTexts)
{
    // Matching isn't blind to case. The exact code string matches at once and "matte-disc" through
    // its code-name form, while "MATTE-DISC" fits neither and gives no value.
    struct Row {
        std::size_t position;
        char const* options;
        char const* expected;
    } const rows[] = {
        {kSettingPaperType, "MediaType=Matte-Disc", "Matte-Disc"},
        {kSettingPaperType, "MediaType=matte-disc", "Matte-Disc"},  // after the code-name step
        {kSettingPaperType, "MediaType=MATTE-DISC", "-"},
        {kSettingPaperSource, "TRVPaperSource=lower", "lower"},
        {kSettingColorMode, "TRVColorMode=grayscale", "grayscale"},
        {kSettingColorMode, "TRVColorMode=nonesuch", "-"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(Read(row.position, row.options), row.expected) << row.options;

    // The text must be the value's own decimal form: "03", "+3" and " 3" would all parse as 3 but
    // are refused. The type bounds the range, so position 103, an unsigned short, takes 65535 and
    // not -1.
    struct NumberRow {
        std::size_t position;
        char const* text;
        char const* expected;
    } const numbers[] = {
        {kSettingSaturation, "3", "3"},
        {kSettingSaturation, "03", "-"},
        {kSettingSaturation, "+3", "-"},
        {kSettingSaturation, "-1", "-1"},
        {kSettingSaturation, " 3", "-"},
        {103, "65535", "65535"},
        {103, "-1", "-"},
    };
    for (NumberRow const& row : numbers) {
        std::string const key = ATessikSettingsContainer::IndexKey(row.position).GetUTF8String();
        // The quotes keep the leading blank of " 3" inside the value; without them the option
        // parser would treat it as a separator.
        std::string const options = key + "='" + row.text + "'";
        ASettingValue value;
        ATessikSettingsContainer& container = Over(options.c_str());
        // The template type has to be the setting's own number type. The check after the loop
        // shows what a mismatch does.
        bool const read = row.position == 103
            ? container.ReadTicketNumber<unsigned short>(Setting(row.position), AQVString(key.c_str()), value)
            : container.ReadTicketNumber<short>(Setting(row.position), AQVString(key.c_str()), value);
        EXPECT_EQ(read ? std::string(ToCodeString(value).GetUTF8String()) : "-", row.expected) << options;
    }

    // A reader of the wrong number type answers false and keeps the value.
    ASettingValue value(true);
    // Saturation is a short, so asking for an int must answer false even though the ticket holds a
    // valid 3.
    EXPECT_FALSE(
        Over("QVSaturation=3").ReadTicketNumber<int>(Setting(kSettingSaturation), AQVString("QVSaturation"), value));
    EXPECT_TRUE(variant_cast<bool>(value));
}

TEST_F(TessikSettingsContainer, OrientationDuplexAndFlagReaders)
{
    // The reader answers true in all of these cases, falling back to 0 when the ticket tells it
    // nothing.
    auto const orientation = [&](char const* options) {
        ASettingValue value;
        EXPECT_TRUE(Over(options).ReadPrintSettingsOrientation(Setting(30), value));
        return static_cast<int>(variant_cast<TRVOrientation>(value));
    };
    EXPECT_EQ(orientation(""), 0);
    EXPECT_EQ(orientation("landscape"), 1);
    // Two and six pages a sheet turn the orientation, four keep it: landscape goes from 1 to 0
    // with two, the default from 0 to 1 with six, and landscape stays 1 with four.
    EXPECT_EQ(orientation("landscape number-up=2"), 0);
    EXPECT_EQ(orientation("landscape number-up=4"), 1);
    EXPECT_EQ(orientation("number-up=6"), 1);
    // The ticket's number is one above the result, so 4 gives 3.
    EXPECT_EQ(orientation("com.apple.print.PrintSettings.PMOrientation..n.=4"), 3);
    EXPECT_EQ(orientation("com.apple.print.PrintSettings.PMOrientation..n.=9"), 0);  // none the print system knows

    // The page orientation comes from the page-format ticket, else "landscape".
    auto const page = [&](char const* options) {
        ASettingValue value;
        EXPECT_TRUE(Over(options).ReadPageFormatOrientation(Setting(29), value));
        return static_cast<int>(variant_cast<TRVOrientation>(value));
    };
    char const* const kPageFormat =
        "com.apple.print.subTicket.page_format_ticket..d.com.apple.print.PageFormat.PMOrientation..n.=";
    EXPECT_EQ(page(""), 0);
    EXPECT_EQ(page("landscape"), 1);
    // The page-format ticket wins over the plain "landscape" option.
    EXPECT_EQ(page((std::string(kPageFormat) + "4 landscape").c_str()), 3);
    // A stored 0 counts as not set, so "landscape" decides.
    EXPECT_EQ(page((std::string(kPageFormat) + "0 landscape").c_str()), 1);
    // A stored 5 is set but unknown. It gives 0 and does not fall back to "landscape", unlike the
    // 0 above.
    EXPECT_EQ(page((std::string(kPageFormat) + "5 landscape").c_str()), 0);

    // Long-edge binding gives kind 3 and binding 1; landscape swaps these to 2 and 0, the same as
    // the short edge in portrait. TRVDuplex outranks "sides": with an unknown value it means
    // one-sided even beside "two-sided-long-edge". One-sided jobs have a mode, but kind and
    // binding are not read.
    struct DuplexRow {
        char const* options;
        int mode;     // DuplexMode
        int kind;     // short; 0: not read
        int binding;  // BindingType; -1: not read
    } const duplex[] = {
        {"", 1, 0, -1},
        {"sides=two-sided-long-edge", 2, 3, 1},
        {"sides=two-sided-long-edge landscape", 2, 2, 0},
        {"sides=two-sided-short-edge", 2, 2, 0},
        {"sides=one-sided", 1, 0, -1},
        {"TRVDuplex=TRVDuplexNoTumble sides=two-sided-long-edge", 2, 2, 0},
        {"TRVDuplex=TRVDuplexTumble", 2, 3, 1},
        {"TRVDuplex=Other sides=two-sided-long-edge", 1, 0, -1},
    };
    for (DuplexRow const& row : duplex) {
        ATessikSettingsContainer& container = Over(row.options);
        ASettingValue mode, kind, binding;
        EXPECT_TRUE(container.ReadDuplexMode(Setting(kSettingDuplex), mode));
        EXPECT_EQ(static_cast<int>(variant_cast<DuplexMode>(mode)), row.mode) << row.options;
        EXPECT_EQ(container.ReadDuplexKind(Setting(11), kind), row.kind != 0) << row.options;
        // An unread value must also stay empty, so the answer and the value are checked
        // separately.
        EXPECT_EQ(kind.empty() ? 0 : variant_cast<short>(kind), row.kind) << row.options;
        EXPECT_EQ(container.ReadBindingType(Setting(10), binding), row.binding >= 0) << row.options;
        EXPECT_EQ(binding.empty() ? -1 : static_cast<int>(variant_cast<BindingType>(binding)), row.binding)
            << row.options;
    }

    // CutMedia is read only when present, and None means True. The mirror flag is read in each
    // row: "true" in either case shown gives True, "yes" or no option gives False. The overspray
    // number is taken for 105 but not for 7 or None.
    struct FlagRow {
        char const* options;
        bool cutMedia;  // "-" when not read
        char const* cut;
        char const* mirror;
        char const* flaggedNumber;
    } const flags[] = {
        {"", false, "-", "False", "-"},
        {"CutMedia=None QVMirrorFlip=true TRVBorderlessOverspray=105", true, "True", "True", "105"},
        {"CutMedia=Full QVMirrorFlip=yes TRVBorderlessOverspray=7", true, "False", "False", "-"},
        {"QVMirrorFlip=TRUE TRVBorderlessOverspray=None", false, "-", "True", "-"},
    };
    for (FlagRow const& row : flags) {
        ATessikSettingsContainer& container = Over(row.options);
        ASettingValue cut, mirror;
        // Starting from 100 makes an untouched number visible. It has to be a long, the type the
        // later variant_cast asks for.
        ASettingValue number(static_cast<long>(100));
        EXPECT_EQ(container.ReadCutMediaIsNone(Setting(kSettingCutMedia), cut), row.cutMedia) << row.options;
        EXPECT_EQ(cut.empty() ? "-" : std::string(ToCodeString(cut).GetUTF8String()), row.cut) << row.options;
        EXPECT_TRUE(container.ReadTrueFlag(Setting(54), mirror));
        EXPECT_EQ(std::string(ToCodeString(mirror).GetUTF8String()), row.mirror) << row.options;
        // A flag without a matching number keeps the number it had.
        bool const read = container.ReadTicketNumberAfterFlag(Setting(75), number);
        EXPECT_EQ(read ? std::string(ToCodeString(number).GetUTF8String()) : "-", row.flaggedNumber) << row.options;
        if (!read) {
            EXPECT_EQ(variant_cast<long>(number), 100) << row.options;
        }
    }
}

TEST_F(TessikSettingsContainer, CodeNamesOfDisplayTexts)
{
    // Letters are lowered and each blank becomes its own hyphen, so two blanks give two. With
    // keepBooleanWords, true and false in whatever case come out as "True" and "False"; other
    // texts are unaffected by the flag.
    struct Row {
        char const* text;
        bool keepBooleanWords;
        char const* expected;
    } const rows[] = {
        {"High Quality", false, "high-quality"},
        {"High Quality", true, "high-quality"},
        {"False", true, "False"},
        {"False", false, "false"},
        {"tRUE", true, "True"},
        {"a  b", false, "a--b"},
    };
    for (Row const& row : rows) {
        // ToCodeName changes its argument in place, so each row needs a fresh string.
        AQVString text(row.text);
        ATessikSettingsContainer::ToCodeName(text, row.keepBooleanWords);
        EXPECT_STREQ(text.GetUTF8String(), row.expected) << row.text;
    }
}

TEST_F(TessikSettingsContainer, AJobsSettingsReadThroughTheContainer)
{
    AJobStateHolder status;
    // Over also fills ticket_, so it has to run before ReadJobTicket is given both the ticket and
    // the container over it.
    ATessikSettingsContainer& container =
        Over("MediaType=matte-disc QVMirrorFlip=true landscape number-up=4 sides=two-sided-long-edge "
             "TRVPaperSource=lower QVSaturation=3 TRVBorderlessOverspray=105 CutMedia=None QVRedAdjustment=65535 "
             "TRVColorMode=grayscale");
    APDEManager().ReadJobTicket(settings_.get(), ticket_, container, info_.Get(), &status, false);
    auto const value = [&](std::size_t position) {
        return std::string(
            ToCodeString(settings_->GetSettingValue(AQVString(kSettingCodeNames[position]))).GetUTF8String());
    };
    // Read back from the job's settings, not the container, so these rows cover the whole way from
    // option to stored setting. No option names ApplicationSettingsLocked.
    struct Row {
        std::size_t position;
        char const* expected;
    } const rows[] = {
        {kSettingApplicationSettingsLocked, "True"},
        {kSettingPaperType, "Matte-Disc"},
        {kSettingPaperSource, "lower"},
        {kSettingColorMode, "grayscale"},
        {54, "True"},
        {kSettingCutMedia, "True"},
        {kSettingSaturation, "3"},
        {103, "65535"},
        {74, "True"},
        {75, "105"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(value(row.position), row.expected) << kSettingCodeNames[row.position];
    // Reads the integer that the setting hands to the engine. Starting at -1 keeps a value that
    // was never delivered from passing as 0.
    auto const number = [&](std::size_t position) {
        ISettingValue* engine =
            settings_->SettingFromCodeName(AQVString(kSettingCodeNames[position]))->GetEngineSetting()->GetValue();
        long long n = -1;
        engine->GetIntegerValue(n);
        return n;
    };
    EXPECT_EQ(number(30), 1);  // landscape with four pages a sheet
    EXPECT_EQ(number(kSettingDuplex), 2);
    // The same swap as in the duplex table: the long edge alone would give 3, and landscape makes
    // it 2, with binding 0 below.
    EXPECT_EQ(number(11), 2);  // long edge in landscape
    EXPECT_EQ(number(10), 0);
    EXPECT_EQ(status.GetJobState(), 0);
}

}  // namespace

namespace {

TEST_F(TessikSettingsContainer, ACustomSizeFromMediaIsCheckedAgainstItsSource)
{
    // Third_Source_Custom lists the custom size; "manual" takes 120-600
    // points high and 180-540 wide, "sheet" takes no custom sizes.
    struct Row {
        char const* options;
        std::int32_t state;
    } const rows[] = {
        {"media=Custom.180x600 TRVPaperSource=manual", 0}, {"media=Custom.7.5x1.6667in TRVPaperSource=manual", 0},
        {"media=Custom.180x601 TRVPaperSource=manual", 6}, {"media=Custom.179x600 TRVPaperSource=manual", 6},
        {"media=Custom.300x300 TRVPaperSource=sheet", 5},  {"media=a5 TRVPaperSource=sheet", 0},
    };
    // Replaces the printer from SetUp, so the settings must be created again from it before use.
    info_ = Info("Third_Source_Custom");
    for (Row const& row : rows) {
        // Fresh settings and a fresh state for each row keep one row's paper or error from
        // reaching the next.
        settings_ = APDEManager().CreateJobSettings(*info_);
        AJobStateHolder status;
        APDEManager().ReadJobTicket(settings_.get(), ticket_, Over(row.options), info_.Get(), &status, false);
        EXPECT_EQ(status.GetJobState(), row.state) << row.options;
    }
}

// Job options never switch a debug dump on: neither container over the ticket
// holds one, whatever the options' spelling of the value.
TEST_F(TessikSettingsContainer, NoOptionReachesTheDumpSettings)
{
    // The first spelling stores the values as strings, the second as booleans through "..b.", so
    // both routes into the ticket are covered.
    for (char const* options : {"QVDumpRawImage=true QVPrintToDisk=true OutputMode=best",
                                "QVDumpRawImage..b.=true QVPrintToDisk..b.=true OutputMode=best"}) {
        ATessikSettingsContainer& tessik = Over(options);
        // Made after Over, so that it looks at the print settings of the ticket just built.
        ATicketSettingsContainer const items(ticket_.GetPrintSettingsTicket());
        for (CFStringRef dump : {CFSTR("QVDumpRawImage"), CFSTR("QVPrintToDisk")}) {
            EXPECT_FALSE(items.Contains(dump)) << options;
            EXPECT_EQ(items.GetValue(dump), nullptr) << options;
            EXPECT_FALSE(tessik.Contains(dump)) << options;
        }
        // This option came in the same text, so finding it shows that the options did arrive and
        // that the absences above mean something.
        EXPECT_TRUE(items.Contains(CFSTR("OutputMode"))) << options;
    }
}

}  // namespace
