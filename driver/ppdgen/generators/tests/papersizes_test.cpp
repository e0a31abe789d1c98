// Page sizes, paper sources, presets and ICC profiles over a small fixture
// description: each case names the entries and the exact PPD lines they
// give (and lines that must not appear).
#include "GeneratorFixture.h"

#include <ppdgen/PPDSettingValues.h>
#include <ppdgen/PPDStatement.h>

#include <frontend/ACUPSEnvironment.h>
#include <jobsettings/APaperSize.h>
#include <jobsettings/APaperSource.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ppdgen_test;

// PMRect lists top, left, bottom, right, with the page's own top left corner as origin, so the
// unprintable margin shows as negative paper coordinates. Width is 594 - (-18) = 612 and height
// 774 - (-18) = 792 points, the PageSize that the cases expect.
constexpr PMRect kLetterPaper{-18, -18, 774, 594};
// The printable part of the sheet above. PPD coordinates run from the bottom left of the paper, so
// ImageableArea becomes left 0 + 18 = 18, bottom 774 - 756 = 18, right 576 + 18 = 594 and top 774
// - 0 = 774.
constexpr PMRect kLetterPage{0, 0, 756, 576};
constexpr PMRect kDiscPaper{0, 0, 340.16, 340.16};

using Strings = std::map<std::string, std::string>;

// A paper-size value: code name, rectangles and string attributes
// ("PPD-name", "PaperSizeCategory"); "FullBleed" when asked.
trvutils::ISettingValue* Size(char const* code, PMRect const& paper, PMRect const& page, Strings const& strings = {},
                              bool fullBleed = false)
{
    trvutils::ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString(code));
    for (auto const& [key, value] : strings) {
        attributes.SetData(AQVString(key.c_str()), AQVString(value.c_str()));
    }
    // The key is left out altogether unless asked for, so ordinary sizes carry no FullBleed
    // attribute rather than a false one.
    if (fullBleed) {
        attributes.SetData(AQVString("FullBleed"), kCFBooleanTrue);
    }
    // The class name given to the factory and the cast below must agree, because the rectangles
    // are set through APaperSize and not through the attribute dictionary. The caller takes over
    // the returned reference; SetValues does so for the cases here.
    trvutils::ISettingValue* value =
        trvutils::SettingValueFactory::CreateWithAttributes(AQVString("APaperSize"), attributes);
    auto* size = dynamic_cast<trvutils::APaperSize*>(value);
    size->SetPaperRect(paper);
    size->SetPageRect(page);
    return value;
}

// A paper source; `customSizes` gives it a custom-size range.
trvutils::ISettingValue* Source(char const* code, bool customSizes,
                                std::vector<char const*> const& disallowedSizes = {})
{
    trvutils::ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString(code));
    trvutils::ISettingValue* value =
        trvutils::SettingValueFactory::CreateWithAttributes(AQVString("APaperSource"), attributes);
    auto* source = dynamic_cast<trvutils::APaperSource*>(value);
    // A source without this range counts as one that takes no custom size. That is what separates
    // "disc-tray" from "manual" in the constraint test.
    if (customSizes) {
        source->SetSupportedSizes(PMRect{72, 72, 1440, 1440});
    }
    // Sizes are given by code name, such as "na-letter", while the constraints written from them
    // carry the PPD name, such as "Letter". An empty list is set as well, so a source made without
    // the argument disallows nothing.
    std::vector<AQVString> sizes;
    for (char const* size : disallowedSizes) {
        sizes.emplace_back(size);
    }
    source->SetDisallowedSizes(sizes);
    return value;
}

// Replaces the values of a setting (made when missing); the first is the default.
void SetValues(Generation& run, char const* code, std::vector<trvutils::ISettingValue*> const& values)
{
    // S gives null for a code the model doesn't have. The setting is then added without values,
    // since the real ones are installed below in either case.
    trvutils::ISetting* setting = run.model.S(code);
    if (setting == nullptr) {
        setting = run.model.Add(code, {}, "");
    }
    trvutils::ValuePick<trvutils::ISettingValue*> pick;
    // The pick stores bare pointers, so these smart pointers keep the created values alive until
    // the constructor and the setting have both been given them. They let go when the function
    // returns.
    std::vector<test_support::Ptr<trvutils::ISettingValue>> held;
    for (trvutils::ISettingValue* value : values) {
        held.emplace_back(value, false);
        pick.values.push_back(value);
    }
    // The list must hold at least one value, because front() has no meaning on an empty vector.
    pick.pick = pick.values.front();
    // The offered values go in through the setting's constructor first, and only then is the
    // current value set, so the value chosen is one of those on offer.
    test_support::Ptr<trvutils::ISettingConstructor> constructor(setting->GetConstructor(), false);
    constructor->SetDefaultValidValues(pick);
    setting->SetValue(pick.pick, false, false);
}

// Has the signature of Case::setUp, so it serves both as a table entry and as a call inside
// another set-up.
void Letter(Generation& run)
{
    SetValues(run, "QVPaperInfo", {Size("na-letter", kLetterPaper, kLetterPage, {{"PPD-name", "Letter"}})});
}

// Builds a colour profile setting value and wraps it as a PPD value. One name fills the code name,
// the user text and the file name, so "Web" gives the URL "/icc/Web.icc". The intermediate value
// is let go on return, and the caller owns the result: the probes in the ICC test release theirs.
IPPDSettingValue* Profile(std::int64_t id, char const* name)
{
    trvutils::ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString(name));
    attributes.SetData(AQVString("UserName"), AQVString(name));
    attributes.SetData(AQVString("URL"), AQVString((std::string("/icc/") + name + ".icc").c_str()));
    attributes.SetData(AQVString("ID"), static_cast<long long>(id));
    test_support::Ptr<trvutils::ISettingValue> value(
        trvutils::SettingValueFactory::CreateWithAttributes(AQVString("AColorSyncProfile"), attributes), false);
    return CreateICCProfileValue(value.Get());
}

// Reads the qualifier that the production code derives for a profile. The ICC cases build their
// expected lines from it, so they check order and placement without spelling out how a qualifier
// is formed.
std::string Qualifier(IPPDSettingValue* profile)
{
    AQVString text;
    profile->GetStringAttribute(AQVString("Qualifier"), text);
    return Text(text);
}

// One row of a table test. The rows are initialised by position, so a new field belongs at the end
// with a default, or the existing rows would fill the wrong members.
struct Case {
    char const* name;
    std::function<void(Generation&)> setUp;
    // Searched as plain substrings anywhere in the document. Lines joined in one string must
    // therefore follow each other directly, while separate strings may appear in any order.
    std::vector<std::string> present;
    // Substrings that must occur nowhere, so a short one such as "custom" rules out a whole family
    // of lines.
    std::vector<std::string> absent = {};
    // The expected result of Generate(). It can be false while `present` is not empty, because a
    // failed step doesn't stop the others from writing.
    bool generated = true;
    // The server version string the run sees; the ICC generators choose their form by it.
    char const* software = "CUPS/2.4.2";
    // Handed to the Generation constructor; false starts the run from a model without QVPaperInfo.
    bool paperSizes = true;
};

// Runs one case from set-up to text comparison. The environment is a process-wide singleton, so
// its software string is saved first and put back at the end; otherwise a CUPS 1.1 case would
// change the cases that run after it.
void Check(Case const& c)
{
    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    AQVString const software = environment.GetSoftware();
    // Set before the Generation is made, so construction, set-up and generation all run under the
    // same version.
    environment.SetSoftware(AQVString(c.software));
    Generation run(c.paperSizes);
    c.setUp(run);
    // EXPECT rather than ASSERT, here and below, lets a failed comparison run on to the line that
    // restores the software string.
    EXPECT_EQ(run.Generate(), c.generated) << c.name;
    // The text is taken even when generation reports failure, so that a case can check what the
    // remaining steps wrote.
    std::string const text = Document(run);
    for (std::string const& line : c.present) {
        EXPECT_NE(text.find(line), std::string::npos) << c.name << ": " << line << "\n" << text;
    }
    for (std::string const& line : c.absent) {
        EXPECT_EQ(text.find(line), std::string::npos) << c.name << ": " << line << "\n" << text;
    }
    environment.SetSoftware(software);
}

TEST(PageSizes, EntriesGiveTheirPPDLines)
{
    Case const cases[] = {
        {"Letter",
         Letter,
         {"*OpenUI *PageSize/PageSize: PickOne\n", "*DefaultPageSize: Letter\n",
          "*PageSize Letter/na-letter: \"<</PageSize[612.00 792.00] /ImagingBBox null>> setpagedevice\"\n",
          "*PageRegion Letter/na-letter: \"<</PageSize[612.00 792.00] /ImagingBBox null>> setpagedevice\"\n",
          "*ImageableArea Letter/na-letter: \"18.00 18.00 594.00 774.00\"\n",
          "*PaperDimension Letter/na-letter: \"612.00 792.00\"\n"}},
        {"full bleed scaled",
         [](Generation& run) {
             // The factor shows only together with the full-bleed flag set on the size below, and
             // it is printed with two decimals: 1.034 becomes 1.03.
             run.info->scalingFactor = 1.034;
             SetValues(run, "QVPaperInfo",
                       {Size("na-letter", kLetterPaper, kLetterPage, {{"PPD-name", "Letter"}}, true)});
         },
         {"*PageSize Letter/na-letter: \"<</PageSize[612.00 792.00] /ImagingBBox "
          "null/cupsBorderlessScalingFactor 1.03>> setpagedevice\"\n"}},
        {"empty PPD name and custom size",
         [](Generation& run) {
             // With an empty PPD name the code name stands in for it, which gives
             // "cd-dvd-120/cd-dvd-120". The size coded "custom" gets no entry even though it has a
             // PPD name, and the default is the first value of the list.
             SetValues(run, "QVPaperInfo",
                       {Size("cd-dvd-120", kDiscPaper, kDiscPaper, {{"PPD-name", ""}}),
                        Size("custom", kDiscPaper, kDiscPaper, {{"PPD-name", "Custom"}})});
         },
         {"*DefaultPageSize: cd-dvd-120\n", "*PaperDimension cd-dvd-120/cd-dvd-120: \"340.16 340.16\"\n",
          "*ImageableArea cd-dvd-120/cd-dvd-120: \"0.00 0.00 340.16 340.16\"\n"},
         {"Custom", "*PageSize custom"}},
        {"sizes without rectangles",
         [](Generation& run) {
             // A plain string value has no rectangles to compute from. It is passed over without
             // an entry, and generation still succeeds.
             SetValues(run, "QVPaperInfo", {trvutils::SettingValueFactory::CreateString(AQVString("Letter"))});
         },
         {},
         {"*PageSize Letter", "*ImageableArea Letter"}},
        {"HWMargins and custom limits",
         [](Generation& run) {
             // The first rectangle holds the limits as least height 36, least width 72, greatest
             // height 1296 and greatest width 864. The second holds the margins as top 10, left
             // 12, bottom 14, right 16, which HWMargins prints as left, bottom, right, top: 12 14
             // 16 10.
             run.info->customLimits = {{{36, 72, 1296, 864}, {10, 12, 14, 16}}};
             // Each value is a printf format that the generator fills by attribute name and spec,
             // so the format decides the decimals: %.0f gives 36 and 1296 where %.2f gives 72.00
             // and 864.00. Entries with value-type 3 are written without quotes, and
             // MaxMediaWidth, which has no type, is quoted. Orientation has no placeholder and
             // passes through unchanged.
             run.info->attributes = EntryList{
                 Plain({{"generator", "APPDCustomPageSizeGenerator"},
                        {"name", "HWMargins"},
                        {"value", "%.2f %.2f %.2f %.2f"}},
                       {{"value-type", 3}}),
                 Plain({{"generator", "APPDCustomPageSizeGenerator"},
                        {"name", "ParamCustomPageSize"},
                        {"spec", "Width"},
                        {"value", "1 points %.2f %.2f"}},
                       {{"value-type", 3}}),
                 Plain({{"generator", "APPDCustomPageSizeGenerator"},
                        {"name", "ParamCustomPageSize"},
                        {"spec", "Height"},
                        {"value", "2 points %.0f %.0f"}},
                       {{"value-type", 3}}),
                 Plain({{"generator", "APPDCustomPageSizeGenerator"}, {"name", "MaxMediaWidth"}, {"value", "%.2f"}}),
                 Plain({{"generator", "APPDCustomPageSizeGenerator"},
                        {"name", "ParamCustomPageSize"},
                        {"spec", "Orientation"},
                        {"value", "4 int 0 0"}},
                       {{"value-type", 3}}),
             };
         },
         {"*HWMargins: 12.00 14.00 16.00 10.00\n", "*ParamCustomPageSize Width: 1 points 72.00 864.00\n",
          "*ParamCustomPageSize Height: 2 points 36 1296\n", "*MaxMediaWidth: \"864.00\"\n",
          "*ParamCustomPageSize Orientation: 4 int 0 0\n"}},
        {"custom sizes not supported",
         [](Generation& run) {
             // A false value here drops the attribute altogether. This is not a failure, so the
             // case keeps the default of a successful generation.
             SetValues(run, "QVIsCustomPaperSizeSupported", {trvutils::SettingValueFactory::CreateBoolean(false)});
             run.info->attributes = EntryList{
                 Plain({{"generator", "APPDCustomPageSizeGenerator"}, {"name", "MaxMediaHeight"}, {"value", "%.2f"}})};
         },
         {},
         {"MaxMediaHeight"}},
        {"limits unknown keep the template",
         [](Generation& run) {
             // No customLimits are set, so there are no numbers to put in. The format text itself
             // is written and the line is not dropped.
             run.info->attributes = EntryList{
                 Plain({{"generator", "APPDCustomPageSizeGenerator"}, {"name", "MaxMediaHeight"}, {"value", "%.2f"}})};
         },
         {"*MaxMediaHeight: \"%.2f\"\n"}},
        {"categories",
         [](Generation& run) {
             // A5 must join A4 on one ISO line although a US size stands between them, and the
             // lines list PPD names, not code names. "custom" is left out despite its category,
             // and "disc" has no category to appear under. The rectangles are all alike because
             // only the names matter here.
             SetValues(
                 run, "QVPaperInfo",
                 {Size("iso-a4", kLetterPaper, kLetterPage, {{"PPD-name", "A4"}, {"PaperSizeCategory", "ISO"}}),
                  Size("na-letter", kLetterPaper, kLetterPage, {{"PPD-name", "Letter"}, {"PaperSizeCategory", "US"}}),
                  Size("iso-a5", kLetterPaper, kLetterPage, {{"PPD-name", "A5"}, {"PaperSizeCategory", "ISO"}}),
                  Size("custom", kLetterPaper, kLetterPage, {{"PaperSizeCategory", "ISO"}}),
                  Size("disc", kLetterPaper, kLetterPage)});
             // The entry gives one line for each category, and its comment is repeated before each
             // of them.
             run.info->attributes = EntryList{Plain({{"generator", "APPDPageSizeCategoryAttributeGenerator"},
                                                     {"name", "APPaperSizeCategory"},
                                                     {"comment", "Sizes"}},
                                                    {{"value-type", 3}})};
         },
         {"*% Sizes\n*APPaperSizeCategory ISO/ISO: A4 A5\n*% Sizes\n*APPaperSizeCategory US/US: Letter\n"},
         {"custom"}},
    };
    for (Case const& c : cases) {
        Check(c);
    }
}

TEST(PageSizes, MissingPaperSettingFailsOnlyItsStep)
{
    // The missing paper setting makes the run report failure, yet the option listed after it must
    // still be written. The bare "PageSize" in the absent list also rules out *DefaultPageSize and
    // the *OpenUI line.
    Case c{"no QVPaperInfo",
           [](Generation& run) {
               run.model.Add("QVInk", {"eco", "full"}, "eco");
               run.info->options = EntryList{Plain({{"code-name", "After"}, {"setting-name", "QVInk"}})};
           },
           {"*OpenUI *After"},
           {"PageSize"},
           false};
    // Set by name, because reaching this last field by position would mean spelling out the
    // software string too.
    c.paperSizes = false;
    Check(c);
}

// The four constraint classes that pair paper sizes with other options, and
// the paper sources that take no custom size.
TEST(PaperSizeConstraints, PairsOnlyTheSizesOfTheDocument)
{
    auto const setUp = [](Generation& run) {
        // "custom" is on offer here and also appears in the disallowed lists below, but the
        // document has no PageSize entry for it. No constraint may name it, as that would point at
        // a choice that doesn't exist.
        SetValues(run, "QVPaperInfo",
                  {Size("na-letter", kLetterPaper, kLetterPage, {{"PPD-name", "Letter"}}),
                   Size("cd-dvd-120", kDiscPaper, kDiscPaper, {{"PPD-name", "Disc120mm"}}),
                   Size("custom", kDiscPaper, kDiscPaper)});
        // "disc-tray" has no custom-size range and refuses Letter. "manual" has a range and
        // refuses two sizes, of which only cd-dvd-120 can give a constraint.
        SetValues(run, "TRVPaperSource",
                  {Source("disc-tray", false, {"na-letter"}), Source("manual", true, {"custom", "cd-dvd-120"})});
        run.model.Add("QVPaperType", {"disc-matte", "disc-glossy", "disc-water-resistant"}, "disc-matte");
        run.model.Add("QVPrintQuality", {"normal", "best"}, "normal");
        run.model.Add("QVDuplex", {"None", "DuplexNoTumble"}, "None");
        // Keyed by the code name of the size. "photo" is not among the paper types of the model
        // above, so of the Letter entry only disc-glossy comes out; the entry for "custom" gives
        // nothing.
        run.info->disallowedTypes = {{"na-letter", {"disc-glossy", "photo"}}, {"custom", {"disc-matte"}}};
        // "normal" is refused only for "custom", so no line may pair it with a page size, while
        // "best" is paired with Disc120mm.
        run.info->disallowedQualities = {{"cd-dvd-120", {"best"}}, {"custom", {"normal"}}};
        // These code names are what the constraint entries below refer to as option-1 and
        // option-2. PageSize needs no entry here because the run writes it from QVPaperInfo.
        run.info->options = EntryList{
            Plain({{"code-name", "InputSlot"}, {"setting-name", "TRVPaperSource"}}),
            Plain({{"code-name", "media"}, {"setting-name", "QVPaperType"}}),
            Plain({{"code-name", "Resolution"}, {"setting-name", "QVPrintQuality"}}),
            Plain({{"code-name", "Duplex"}, {"setting-name", "QVDuplex"}}),
        };
        // Where choice-2 is given, it is the fixed partner of each size or source the generator
        // finds; elsewhere both choices come from the disallowed lists. The duplex entry thus
        // pairs DuplexNoTumble with both Letter and Disc120mm, and the last entry pairs
        // disc-water-resistant with disc-tray alone.
        run.info->constraints = EntryList{
            Plain({{"generator", "APPDPaperSrcOnPaperSizeConstraintsGenerator"},
                   {"option-1", "InputSlot"},
                   {"option-2", "PageSize"},
                   {"comment", "Sources"}}),
            Plain({{"generator", "APPDPaperSizeOnPaperTypeConstraintsGenerator"},
                   {"option-1", "PageSize"},
                   {"option-2", "media"}}),
            Plain({{"generator", "APPDQualityOnPaperSizeConstraintsGenerator"},
                   {"option-1", "Resolution"},
                   {"option-2", "PageSize"}}),
            Plain({{"generator", "APPDDuplexOnPaperSizeConstraintsGenerator"},
                   {"option-1", "PageSize"},
                   {"option-2", "Duplex"},
                   {"choice-2", "DuplexNoTumble"}}),
            Plain({{"generator", "APPDPaperSrcOnCustomSizeConstraintsGenerator"},
                   {"option-1", "InputSlot"},
                   {"option-2", "media"},
                   {"choice-2", "disc-water-resistant"},
                   {"comment", "No custom size"}}),
        };
    };
    // The first string is one block on purpose: it shows that the comment is written once, before
    // the first constraint, and that a source and size pair is written in both directions before
    // the next source starts.
    Case const c{"paper-size constraints",
                 setUp,
                 {"*% Sources\n*UIConstraints: *InputSlot disc-tray *PageSize Letter\n"
                  "*UIConstraints: *PageSize Letter *InputSlot disc-tray\n"
                  "*UIConstraints: *InputSlot manual *PageSize Disc120mm\n",
                  "*UIConstraints: *PageSize Letter *media disc-glossy\n",
                  "*UIConstraints: *Resolution best *PageSize Disc120mm\n",
                  "*UIConstraints: *PageSize Letter *Duplex DuplexNoTumble\n",
                  "*UIConstraints: *PageSize Disc120mm *Duplex DuplexNoTumble\n",
                  "*% No custom size\n*UIConstraints: *InputSlot disc-tray *media disc-water-resistant\n"},
                 {"*media photo", "*PageSize custom", "*media disc-matte *PageSize", "*Resolution normal *PageSize",
                  "*InputSlot manual *media disc-water-resistant"}};
    Check(c);
}

TEST(PaperSizeConstraints, MissingSettingsEndTheList)
{
    // Pairs a constraint generator with the setting it needs and that the model will not have.
    struct Missing {
        char const* generator;
        char const* setting;
    };
    for (Missing const m : {Missing{"APPDPaperSrcOnCustomSizeConstraintsGenerator", "TRVPaperSource"},
                            Missing{"APPDPaperSrcOnPaperSizeConstraintsGenerator", "TRVPaperSource"},
                            Missing{"APPDDuplexOnPaperSizeConstraintsGenerator", "QVPaperInfo"}}) {
        // When the missing setting is the paper size itself, the run must start without it. For
        // the other rows Letter is put in, so that the paper source is the only thing lacking.
        bool const sizes = std::string(m.setting) != "QVPaperInfo";
        Case c{
            m.generator,
            [sizes, generator = m.generator](Generation& run) {
                if (sizes) {
                    Letter(run);
                }
                run.model.Add("TRVColorMode", {"color", "grayscale"}, "color");
                run.info->options = EntryList{Plain({{"code-name", "ColorModel"}, {"setting-name", "TRVColorMode"}})};
                // The first entry uses an option that exists, leaving the absent setting as the
                // reason for its failure. The second is an ordinary constraint that would be
                // written on its own; its absence shows that the failure ends the list and doesn't
                // just skip one entry.
                run.info->constraints = EntryList{
                    Plain({{"generator", generator}, {"option-1", "ColorModel"}, {"option-2", "ColorModel"}}),
                    Plain({{"option-1", "ColorModel"},
                           {"choice-1", "grayscale"},
                           {"option-2", "ColorModel"},
                           {"choice-2", "color"}}),
                };
            },
            {},
            {"*UIConstraints: *ColorModel grayscale"},
            false};
        c.paperSizes = sizes;
        Check(c);
    }
}

TEST(PaperSources, CodesInstallableOptionsAndPresets)
{
    auto const sources = [](Generation& run) {
        SetValues(run, "TRVPaperSource", {Source("disc-tray", false), Source("manual", false)});
        // The two %@ of the template take the option's code name and then the choice's, as in
        // InputSlot.disc-tray. Without a template the code is empty, as for Tray, and a template
        // without %@ is written as it stands, as for Bad.
        run.info->options = EntryList{
            Plain({{"generator", "APPDPaperSourceOptionGenerator"},
                   {"code-name", "InputSlot"},
                   {"setting-name", "TRVPaperSource"},
                   {"choice-generic-code", "<</MediaPosition (%@.%@)>>"}}),
            Plain({{"generator", "APPDPaperSourceOptionGenerator"},
                   {"code-name", "Tray"},
                   {"setting-name", "TRVPaperSource"}}),
            Plain({{"generator", "APPDPaperSourceOptionGenerator"},
                   {"code-name", "Bad"},
                   {"setting-name", "TRVPaperSource"},
                   {"choice-generic-code", "(%s)"}}),
        };
    };
    auto const installable = [](Generation& run) {
        run.model.Add("QVPenConfig", {"black-and-color", "color-only"}, "black-and-color");
        run.model.Add("QVHidden", {"a", "b"}, "a");
        // A setting in this state gives no option, although it has values and a default.
        run.model.SetState("QVHidden", trvutils::kNotApplicableHidden);
        trvutils::AArray choices;
        trvutils::ADictionary choice = Plain({{"id", "x"}, {"name", "X"}});
        choices.Append(choice.Get());
        trvutils::ADictionary listed = Plain({{"generator", "APPDInstallableOptionGenerator"},
                                              {"code-name", "Listed"},
                                              {"setting-name", "QVMissing"},
                                              {"group-name", "InstallableOptions"}});
        // The choices are an array of dictionaries, so they are attached after Plain has built the
        // simple keys. Even with its own choices the entry is not written, because its setting
        // QVMissing is not in the model, and the entry after it still is.
        listed.SetData(AQVString("choices"), choices.Get());
        run.info->options = EntryList{
            Plain({{"generator", "APPDInstallableOptionGenerator"},
                   {"code-name", "QVPenConfig"},
                   {"setting-name", "QVPenConfig"},
                   {"group-name", "InstallableOptions"}}),
            Plain({{"generator", "APPDInstallableOptionGenerator"},
                   {"code-name", "Hidden"},
                   {"setting-name", "QVHidden"}}),
            listed,
            Plain({{"code-name", "After"}, {"setting-name", "QVPenConfig"}}),
        };
    };
    auto const presets = [](Generation& run) {
        for (char const* name : {"Alpha", "Beta", "Gamma"}) {
            // Each preset brings a comment of its own, "own Alpha" and so on, so the expected text
            // can tell it apart from the comment of the generator entry.
            run.info->presets.push_back(IPPDAttribute::Create(
                AQVString("APPrinterPreset"), AQVString(name), AQVString((std::string(name) + " name").c_str()),
                AQVString("<</QVPaperType (disc-glossy)>>"), kInvocationValue,
                AQVString((std::string("own ") + name).c_str())));
        }
        // The entry's name and value are ignored, and the presets supply both. Its comment
        // replaces that of the first preset only, so "own Alpha" must not appear while "own Beta"
        // and "own Gamma" do.
        run.info->attributes = EntryList{Plain({{"generator", "APPDPrinterPresetsGenerator"},
                                                {"name", "NotAPreset"},
                                                {"value", "ignored"},
                                                {"comment", "Presets"}})};
    };
    Case const cases[] = {
        {"paper-source codes",
         sources,
         {"*InputSlot disc-tray: \"<</MediaPosition (InputSlot.disc-tray)>>\"\n",
          "*InputSlot manual: \"<</MediaPosition (InputSlot.manual)>>\"\n", "*Tray manual: \"\"\n",
          "*Bad manual: \"(%s)\"\n"}},
        {"installable options",
         installable,
         {"*OpenGroup: InstallableOptions/InstallableOptions\n", "*OpenUI *QVPenConfig/QVPenConfig name: PickOne\n",
          "*OpenUI *After/"},
         {"*OpenUI *Hidden", "*OpenUI *Listed"}},
        {"presets",
         presets,
         {"*% Presets\n*APPrinterPreset Alpha/Alpha name: \"<</QVPaperType (disc-glossy)>>\"\n"
          "*% own Beta\n*APPrinterPreset Beta/Beta name: \"<</QVPaperType (disc-glossy)>>\"\n"
          "*% own Gamma\n*APPrinterPreset Gamma/Gamma name: \"<</QVPaperType (disc-glossy)>>\"\n"},
         {"own Alpha", "NotAPreset"}},
        {"no presets",
         [](Generation& run) {
             // With no presets there is no line to carry the comment, so it must vanish too, and
             // the following attribute is written as usual.
             run.info->attributes =
                 EntryList{Plain({{"generator", "APPDPrinterPresetsGenerator"}, {"comment", "Presets"}}),
                           Plain({{"name", "After"}, {"value", "yes"}})};
         },
         {"*After: \"yes\"\n"},
         {"Presets", "APPrinterPreset"}},
    };
    for (Case const& c : cases) {
        Check(c);
    }
}

TEST(ICCProfiles, ExchangeCustomRangeAndOldCUPS)
{
    // Profiles with IDs 1 and 3 only: under CUPS 1.2 or later the standard
    // profiles are exchanged into the offer.
    struct Profiles {
        // Kept as a vector, not a map, because the order in which profiles are offered is part of
        // what the cases test.
        std::vector<std::pair<std::int64_t, char const*>> ids;
        std::optional<std::pair<std::int64_t, std::int64_t>> range;
    };
    auto const setUp = [](Profiles const& profiles) {
        // The profiles are captured by copy. The argument is often a temporary, and the returned
        // function runs only later, inside Check.
        return [profiles](Generation& run) {
            for (auto const& [id, name] : profiles.ids) {
                run.info->profiles.push_back(Profile(id, name));
            }
            run.info->customRange = profiles.range;
            run.info->attributes = EntryList{Plain({{"generator", "APPDICCProfilesAttributesGenerator"},
                                                    {"name", "cupsICCProfile"},
                                                    {"comment", "Profiles"}})};
            run.info->options =
                EntryList{Plain({{"generator", "APPDICCProfileOptionGenerator"}, {"code-name", "TRVICCProfileId2"}})};
        };
    };
    // The probes exist only to learn the qualifier for each ID. Their name and URL differ from
    // those of the profiles in the cases, so the expected lines rest on the ID alone deciding the
    // qualifier.
    IPPDSettingValue* probe1 = Profile(1, "x");
    IPPDSettingValue* probe2 = Profile(2, "x");
    IPPDSettingValue* probe3 = Profile(3, "x");
    IPPDSettingValue* probe101 = Profile(101, "x");
    IPPDSettingValue* probe0 = Profile(0, "x");
    IPPDSettingValue* probe12 = Profile(12, "x");
    std::string const q1 = Qualifier(probe1);
    std::string const q2 = Qualifier(probe2);
    std::string const q3 = Qualifier(probe3);
    std::string const q101 = Qualifier(probe101);
    std::string const q0 = Qualifier(probe0);
    std::string const q12 = Qualifier(probe12);
    // The qualifiers are already copied into strings, so the references received from Profile can
    // be given back here.
    for (IPPDSettingValue* probe : {probe1, probe2, probe3, probe101, probe0, probe12}) {
        probe->Release();
    }
    // Listed with ID 3 before ID 1, so that a change of order shows: the newer CUPS gives Web and
    // then Adobe, while 1.1 keeps the order as listed.
    Profiles const standardOnly{{{3, "Adobe"}, {1, "Web"}}, std::nullopt};
    // Newer CUPS writes no None choice in the exchanged case and makes ID 1 the default; CUPS 1.1
    // defaults to None and has no custom matching lines. ID 3 gives AdobeRGB and ID 1 sRGB, so
    // with IDs 2 and 3 only AdobeRGB appears, though Adobe itself is not offered. Profiles in the
    // custom range move behind the others, and the count includes both ends: 105 - 101 + 1 = 5.
    // With no profiles, neither the qualifier line nor the option is written.
    Case const cases[] = {
        {"exchanged",
         setUp(standardOnly),
         {"*% Profiles\n*cupsICCQualifier3: TRVICCProfileId2\n*cupsICCProfile .." + q1 + "/Web: \"/icc/Web.icc\"\n" +
              "*cupsICCProfile .." + q3 + "/Adobe: \"/icc/Adobe.icc\"\n",
          "*APSupportsCustomColorMatching: True\n*APCustomColorMatchingProfile: AdobeRGB\n"
          "*APCustomColorMatchingProfile: sRGB\n",
          "*DefaultTRVICCProfileId2: " + q1 + "\n"},
         {"*TRVICCProfileId2 None", "QVCustomICCProfile"}},
        {"CUPS 1.1",
         setUp(standardOnly),
         {"*cupsICCProfile .." + q3 + "/Adobe: \"/icc/Adobe.icc\"\n*cupsICCProfile .." + q1 + "/Web:",
          "*TRVICCProfileId2 None/Automatic: \"\"\n", "*DefaultTRVICCProfileId2: None\n"},
         {"APSupportsCustomColorMatching"},
         true,
         "CUPS/1.1.23"},
        {"matte and glossy both offered",
         setUp(Profiles{{{2, "Matte"}, {3, "Adobe"}}, std::nullopt}),
         {"*cupsICCProfile .." + q2 +
              "/Matte: \"/icc/Matte.icc\"\n*APSupportsCustomColorMatching: True\n"
              "*APCustomColorMatchingProfile: AdobeRGB\n",
          "*TRVICCProfileId2 " + q2 + "/Matte: \"\"\n"},
         {"/Adobe:", "sRGB"}},
        {"custom range last",
         setUp(Profiles{{{101, "Custom 0"}, {2, "Matte"}}, std::pair{101, 105}}),
         {"*cupsICCProfile .." + q2 + "/Matte: \"/icc/Matte.icc\"\n*cupsICCProfile .." + q101 +
          "/Custom 0: \"/icc/Custom 0.icc\"\n*QVCustomICCProfileFirstId: 101\n*QVCustomICCProfileCount: 5\n"}},
        // Without a custom range a profile without ID falls in the range [0, 0].
        {"no ID, no range",
         setUp(Profiles{{{0, "Unnumbered"}, {12, "Glossy"}}, std::nullopt}),
         {"*cupsICCProfile .." + q12 + "/Glossy: \"/icc/Glossy.icc\"\n*cupsICCProfile .." + q0 +
          "/Unnumbered: \"/icc/Unnumbered.icc\"\n"},
         {"QVCustomICCProfile"}},
        {"no profiles", setUp(Profiles{}), {}, {"cupsICCQualifier3", "*OpenUI *TRVICCProfileId2"}},
    };
    for (Case const& c : cases) {
        Check(c);
    }
}

TEST(ICCProfiles, DuplexAttributesFollowThePrinter)
{
    for (bool duplex : {false, true}) {
        Case const c{
            "duplex",
            [duplex](Generation& run) {
                run.info->duplex = duplex;
                run.info->attributes = EntryList{Plain(
                    {{"generator", "APPDDuplexAttributesGenerator"}, {"name", "cupsBackSide"}, {"value", "Normal"}})};
            },
            {}};
        // The same line is expected on a duplex printer and forbidden on any other, so a copy is
        // made and the line is added to the matching list. Generation has to succeed both times.
        Case d = c;
        (duplex ? d.present : d.absent).push_back("*cupsBackSide: \"Normal\"\n");
        Check(d);
    }
}

}  // namespace
