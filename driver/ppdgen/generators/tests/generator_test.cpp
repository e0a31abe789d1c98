// The PPD generator over a PPD input whose lists are given in code and
// generator classes registered by the test.
#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDJobSettingsInfo.h>
#include <ppdgen/IPPDObjectGenerator.h>
#include <ppdgen/IPPDPrinterInfo.h>
#include <ppdgen/PPDSettingValues.h>

#include "GeneratorFixture.h"
#include "SettingModel.h"

#include <frontend/ACUPSEnvironment.h>
#include <trvutils/ASharedObject.h>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using namespace ppdgen_test;

// Writes "Test<code-name>" with the entry's "value"; answers the entry's
// "result" (true when absent); "throw" raises.
class TestWriter : public APPDObjectGenerator {
public:
    // Only the presence of "skip" counts, not its value.
    bool IsApplicable() override { return !GetEntry().ContainsKey(AQVString("skip")); }
    bool Generate() override
    {
        // Raises before anything is added, so a raising entry leaves no "Test" attribute and reads
        // back as "(none)".
        if (GetEntry().ContainsKey(AQVString("throw"))) {
            throw std::runtime_error("entry fails");
        }
        AQVString code;
        AQVString value;
        GetEntry().GetData(AQVString("code-name"), &code);
        if (GetEntry().ContainsKey(AQVString("value"))) {
            GetEntry().GetData(AQVString("value"), &value);
        }
        // Added before "result" is looked at, so an entry that answers false has still written its
        // attribute. The tests use this to tell a failing entry from one that never ran.
        GetContext()->GetPPD()->AddAttribute(AQVString("Test") + code, value, AQVString(), AQVString(), 3, AQVString());
        bool result = true;
        if (GetEntry().ContainsKey(AQVString("result"))) {
            GetEntry().GetData(AQVString("result"), &result);
        }
        return result;
    }
};

IPPDObjectGenerator* CreateWriter()
{
    // The caller receives the new object's reference and has to release it.
    return ASharedObject<TestWriter>::Create();
}
IPPDObjectGenerator* CreateNothing()
{
    // Gives a class that is registered but yields no object, a different path from a name that was
    // never registered.
    return nullptr;
}

// Initializing this constant registers both classes before the tests run. Entry puts the name
// "TestWriter" into its dictionaries, so the two strings must stay the same.
bool const kRegistered = [] {
    RegisterGenerator("TestWriter", &CreateWriter);
    RegisterGenerator("TestNull", &CreateNothing);
    return true;
}();

trvutils::ADictionary Entry(char const* code, std::map<std::string, std::string> const& strings = {},
                            std::optional<bool> result = std::nullopt)
{
    trvutils::ADictionary entry;
    entry.SetData(AQVString("code-name"), AQVString(code));
    entry.SetData(AQVString("generator"), AQVString("TestWriter"));
    // The given strings are set last and so can replace the defaults: passing "generator" with
    // "NoSuchClass" turns a good entry into one whose class is unknown.
    for (auto const& [key, value] : strings) {
        entry.SetData(AQVString(key.c_str()), AQVString(value.c_str()));
    }
    if (result) {
        // Stored as a CoreFoundation boolean because the writer reads it back into a bool; without
        // a result the key stays absent, which counts as true.
        entry.SetData(AQVString("result"), *result ? kCFBooleanTrue : kCFBooleanFalse);
    }
    return entry;
}

// Each row gives an attributes list and a constraints list, the overall answer expected, and the
// values of three attributes. TestA and TestB come from the first list, TestC from the second, so
// the row shows how far each list got.
TEST(Generator, RunsTheStepsInOrderAndStopsAListAtItsFirstFailure)
{
    struct Case {
        char const* name;
        std::optional<EntryList> attributes;
        std::optional<EntryList> constraints;
        bool generated;
        char const* a;
        char const* b;
        char const* c;
    };
    // Take the row with the failing entry: A writes and answers false, so TestA is "" and B never
    // runs, giving "(none)". The constraints list still runs, so TestC is "", yet the whole answer
    // is false. An entry that is not applicable, by contrast, neither stops its list nor changes
    // the answer.
    Case const cases[] = {
        {"all run", EntryList{Entry("A", {{"value", "1"}}), Entry("B")}, EntryList{Entry("C")}, true, "1", "", ""},
        {"no constraints list", EntryList{Entry("A")}, std::nullopt, false, "", "(none)", "(none)"},
        {"failing entry stops its list", EntryList{Entry("A", {}, false), Entry("B")}, EntryList{Entry("C")}, false, "",
         "(none)", ""},
        {"unregistered class", EntryList{Entry("A", {{"generator", "NoSuchClass"}}), Entry("B")}, EntryList{Entry("C")},
         false, "(none)", "(none)", ""},
        {"creator gives null", EntryList{Entry("A", {{"generator", "TestNull"}})}, EntryList{Entry("C")}, false,
         "(none)", "(none)", ""},
        {"raising entry", EntryList{Entry("A", {{"throw", "1"}}), Entry("B")}, EntryList{Entry("C")}, false, "(none)",
         "(none)", ""},
        {"not applicable is skipped", EntryList{Entry("A", {{"skip", "1"}}), Entry("B")}, EntryList{Entry("C")}, true,
         "(none)", "", ""},
    };
    for (Case const& c : cases) {
        Generation run;
        // The lists are read during Generate, so they have to be in place before the next call.
        run.info->attributes = c.attributes;
        run.info->constraints = c.constraints;
        EXPECT_EQ(run.Generate(), c.generated) << c.name;
        EXPECT_EQ(run.Value("TestA"), c.a) << c.name;
        EXPECT_EQ(run.Value("TestB"), c.b) << c.name;
        EXPECT_EQ(run.Value("TestC"), c.c) << c.name;
        // The page-size step leaves its option in every row, even where a list failed or was
        // missing.
        EXPECT_NE(run.generator->GetPPD()->FindOption(AQVString("PageSize")), nullptr) << c.name;
    }
}

TEST(Generator, MissingInputsLeaveAnEmptyDocument)
{
    // With neither a description nor job settings, creation still succeeds; the failure shows only
    // in the answer of Generate.
    IPPDGenerator* generator = IPPDGenerator::Create(nullptr, nullptr);
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->GetPPD(), nullptr);
    EXPECT_FALSE(generator->Generate());
    // The document comes into being inside Generate, even when that call fails. Before it the
    // pointer is null, so code that reads the document has to come after.
    ASSERT_NE(generator->GetPPD(), nullptr);
    EXPECT_TRUE(generator->GetPPD()->GetConstraints().empty());
    generator->Release();
}

TEST(Generator, Languages)
{
    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    // The environment is one object for the whole process, so its software string is kept here and
    // put back at the end for the tests that follow.
    AQVString const software = environment.GetSoftware();

    Generation run;
    ASSERT_TRUE(run.Generate());
    IPPDGenerator* generator = run.generator;
    EXPECT_EQ(Text(generator->GetLanguage()), "en");
    generator->SetLanguage(AQVString("de"));
    // An empty language is ignored and the earlier choice stays, so the next line still reads
    // "de".
    generator->SetLanguage(AQVString());
    EXPECT_EQ(Text(generator->GetLanguage()), "de");

    // CUPS 1.1 gets no cupsLanguages attribute at all, which reads as "(none)" and not as an empty
    // value.
    environment.SetSoftware(AQVString("CUPS/1.1.23"));
    generator->SetLanguages({AQVString("de"), AQVString("fr")});
    EXPECT_EQ(run.Value("cupsLanguages"), "(none)");

    environment.SetSoftware(AQVString("CUPS/2.4.2"));
    // The main language "de" is left out of the attribute, giving "fr en", while GetLanguages
    // returns all three in the order given.
    generator->SetLanguages({AQVString("de"), AQVString("fr"), AQVString("en")});
    EXPECT_EQ(run.Value("cupsLanguages"), "fr en");
    std::vector<AQVString> const languages = generator->GetLanguages();
    ASSERT_EQ(languages.size(), 3U);
    EXPECT_EQ(Text(languages[0]) + " " + Text(languages[1]) + " " + Text(languages[2]), "de fr en");
    // With the main language alone nothing is left to list, but the attribute stays in the
    // document with an empty value. The earlier "fr en" is replaced, not added to.
    generator->SetLanguages({AQVString("de")});
    EXPECT_EQ(run.Value("cupsLanguages"), "");
    // A language named again is listed once (its translations are written
    // once for each language listed).
    generator->SetLanguages({AQVString("de"), AQVString("fr"), AQVString("de"), AQVString("fr"), AQVString("en")});
    EXPECT_EQ(run.Value("cupsLanguages"), "fr en");
    environment.SetSoftware(software);
}

TEST(GeneratorRegistry, FirstRegistrationStays)
{
    // A name that is taken is refused with false. The tests above and below depend on this: if the
    // second creator won, each "TestWriter" entry would get null.
    EXPECT_FALSE(RegisterGenerator("TestWriter", &CreateNothing));
    EXPECT_TRUE(IsGeneratorRegistered("TestWriter"));
    std::vector<std::string> names{"left over"};
    GetRegisteredGenerators(names);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // The refused second registration must not have added the name again.
    EXPECT_EQ(std::count(names.begin(), names.end(), "TestWriter"), 1);
    // The unknown name alone is enough for the exception, so neither a generator nor an entry is
    // needed here.
    EXPECT_THROW(CreateGenerator(AQVString("NoSuchClass"), nullptr, nullptr), trvutils::AQVNotFoundException);
}

}  // namespace

namespace {

using namespace ppdgen_test;

// Runs the default classes of all three lists together, because constraints refer to options and
// attributes that the earlier lists have written. The checks look for pieces of the finished text,
// first those that must be there and then, line by line, those that must not.
TEST(GenericGenerators, AttributesOptionsAndConstraintsFromEntries)
{
    Generation run;
    run.model.Add("QVBorderless", {"true", "false"}, "false");
    run.model.S("QVBorderless")->SetIntegerAttribute(AQVString("SettingUITypeKey"), 1);
    run.model.Add("QVInk", {"eco"}, "eco");
    // The value kind decides the quoting: without "value-type" the value comes out as "Disc 1" in
    // quotes, while kind 3 gives a bare Yes after the spec Opt.
    run.info->attributes =
        EntryList{Plain({{"name", "TRVModel"}, {"value", "Disc 1"}}),
                  Plain({{"name", "TRVFlag"}, {"value", "Yes"}, {"spec", "Opt"}}, {{"value-type", 3}})};
    trvutils::AArray choices;
    trvutils::ADictionary a = Plain({{"id", "Fast"}, {"name", "Fast"}, {"code", "<</A 1>>setpagedevice"}});
    trvutils::ADictionary b = Plain({{"id", "Best"}, {"name", "Best"}});
    choices.Append(a.Get());
    choices.Append(b.Get());
    trvutils::ADictionary speed = Plain({{"code-name", "Speed"}, {"user-name", "Speed"}, {"group-name", "Disc"}});
    speed.SetData(AQVString("choices"), choices.Get());
    // Four sources for an option: choices listed in the entry, a true/false setting, a setting
    // with one value where at least two are asked for, and an entry with neither choices nor a
    // setting. The last two write no option and still do not fail the run.
    run.info->options = EntryList{
        speed,
        Plain({{"code-name", "Borderless"}, {"setting-name", "QVBorderless"}}),
        Plain({{"code-name", "Ink"}, {"setting-name", "QVInk"}}, {{"min-value-count", 2}}),
        Plain({{"code-name", "Nothing"}}),
    };
    // The first pair is complete and is written. The second names "Slow", which is not among
    // Speed's choices Fast and Best, so it is left out. The third refers to TRVFlag, which is an
    // attribute and not an option, and its "choice-2" does not appear in the statement.
    run.info->constraints = EntryList{
        Plain({{"option-1", "Speed"}, {"choice-1", "Fast"}, {"option-2", "Borderless"}, {"choice-2", "True"}}),
        Plain({{"option-1", "Speed"}, {"choice-1", "Slow"}, {"option-2", "Borderless"}}),
        Plain({{"option-1", "Borderless"}, {"option-2", "TRVFlag"}, {"choice-2", "ignored"}}),
    };
    trvutils::ADictionary nonUI = run.info->constraints->back();
    // The entry helper takes only strings and integers, so the boolean is set on the last
    // constraint here and the entry is then stored back.
    nonUI.SetData(AQVString("non-ui"), kCFBooleanTrue);
    run.info->constraints->back() = nonUI;

    ASSERT_TRUE(run.Generate());
    std::string const text = Document(run);
    EXPECT_NE(text.find("*TRVModel: \"Disc 1\""), std::string::npos) << text;
    EXPECT_NE(text.find("*TRVFlag Opt: Yes"), std::string::npos) << text;
    EXPECT_NE(text.find("*OpenGroup: Disc/Disc"), std::string::npos) << text;
    EXPECT_NE(text.find("*OpenUI *Speed/Speed: PickOne"), std::string::npos) << text;
    // The entry names no default, so the first choice in the array becomes it.
    EXPECT_NE(text.find("*DefaultSpeed: Fast"), std::string::npos) << text;
    EXPECT_NE(text.find("*Speed Fast/Fast: \"<</A 1>>setpagedevice\""), std::string::npos) << text;
    // The setting's values are "true" and "false", but the PPD option is Boolean, with the choices
    // and the default written as True and False.
    EXPECT_NE(text.find("*OpenUI *Borderless/QVBorderless name: Boolean"), std::string::npos) << text;
    EXPECT_NE(text.find("*DefaultBorderless: False"), std::string::npos) << text;
    EXPECT_NE(text.find("*Borderless True: \"\""), std::string::npos) << text;
    EXPECT_EQ(text.find("*OpenUI *Ink"), std::string::npos) << text;
    EXPECT_EQ(text.find("*OpenUI *Nothing"), std::string::npos) << text;
    EXPECT_NE(text.find("*UIConstraints: *Speed Fast *Borderless True"), std::string::npos) << text;
    EXPECT_EQ(text.find("*Speed Slow"), std::string::npos) << text;
    EXPECT_NE(text.find("*NonUIConstraints: *Borderless *TRVFlag"), std::string::npos) << text;
}

// The value kind is given as the word "three" where an integer is read. That entry fails without
// writing a statement and the list ends there: the attribute before it stays, the good one after
// it is never reached.
TEST(GenericGenerators, WrongTypedEntryKeysFailTheEntry)
{
    Generation run;
    trvutils::ADictionary bad = Plain({{"name", "TRVBad"}, {"value-type", "three"}});
    run.info->attributes =
        EntryList{Plain({{"name", "TRVFirst"}, {"value", "1"}}), bad, Plain({{"name", "TRVLater"}, {"value", "1"}})};
    EXPECT_FALSE(run.Generate());
    EXPECT_EQ(run.Value("TRVFirst"), "1");
    EXPECT_EQ(run.Value("TRVBad"), "(none)");
    EXPECT_EQ(run.Value("TRVLater"), "(none)");
}

}  // namespace

namespace {

using namespace ppdgen_test;

TEST(ClippingDiameters, OptionCodesAndDefaultAttributes)
{
    Generation run;
    // The attribute's name selects the diameter. The outer name gets 1180 in place of the entry's
    // "x", the inner name gets 240 although its entry has no value, and another name keeps the
    // value it came with.
    run.info->attributes = EntryList{
        Plain({{"generator", "APPDDefaultDiametersGenerator"}, {"name", "TRVDefaultOuterDiameter"}, {"value", "x"}}),
        Plain({{"generator", "APPDDefaultDiametersGenerator"}, {"name", "TRVDefaultInnerDiameter"}}),
        Plain({{"generator", "APPDDefaultDiametersGenerator"}, {"name", "TRVOther"}, {"value", "kept"}}),
    };
    trvutils::AArray choices;
    // Each pair is a choice's id and its code template. Only "filled" takes two integers in turn,
    // inner diameter first, and so becomes 240 and 1180; the template without any conversion
    // passes through as it is.
    char const* const codes[][2] = {{"defaultDiameters", "<</cupsInteger1 %2$d>>"},
                                    {"filled", "<</cupsInteger1 %d /cupsInteger2 %d>>"},
                                    {"plain", "<</cupsString3 (x)>>"},
                                    {"bad", "<</cupsString3 (%s)>>"}};
    // The dictionaries are kept in a vector that lives through the whole test, since the array is
    // given only their handles.
    std::vector<trvutils::ADictionary> keep;
    for (auto const& code : codes) {
        keep.push_back(Plain({{"id", code[0]}, {"code", code[1]}}));
        choices.Append(keep.back().Get());
    }
    trvutils::ADictionary option =
        Plain({{"generator", "APPDClippingDiametersOptionGenerator"}, {"code-name", "TRVClippingDiameters"}});
    option.SetData(AQVString("choices"), choices.Get());
    run.info->options = EntryList{option};

    // Messages about templates go to standard error, so the capture has to enclose the Generate
    // call.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(run.Generate());
    std::string const said = testing::internal::GetCapturedStderr();
    std::string const text = Document(run);
    EXPECT_EQ(run.Value("TRVDefaultOuterDiameter"), "1180");
    EXPECT_EQ(run.Value("TRVDefaultInnerDiameter"), "240");
    EXPECT_EQ(run.Value("TRVOther"), "kept");
    EXPECT_NE(text.find("*TRVClippingDiameters filled: \"<</cupsInteger1 240 /cupsInteger2 1180>>\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("*TRVClippingDiameters plain: \"<</cupsString3 (x)>>\""), std::string::npos) << text;
    // Templates that take other arguments than two integers are kept as written and reported.
    EXPECT_NE(text.find("*TRVClippingDiameters bad: \"<</cupsString3 (%s)>>\""), std::string::npos) << text;
    EXPECT_NE(text.find("*TRVClippingDiameters defaultDiameters: \"<</cupsInteger1 %2$d>>\""), std::string::npos)
        << text;
    // The report quotes the template, so a mistake in the description data can be found from the
    // message.
    EXPECT_NE(said.find("\"<</cupsString3 (%s)>>\" is left unformatted"), std::string::npos) << said;
}

TEST(ClippingDiameters, MissingDiameterFailsTheEntry)
{
    Generation run;
    // With the outer diameter gone its getter throws. The inner one was written first and stays at
    // 240, the outer entry fails, and the plain attribute after it is not reached.
    run.info->outer.reset();
    run.info->attributes = EntryList{
        Plain({{"generator", "APPDDefaultDiametersGenerator"}, {"name", "TRVDefaultInnerDiameter"}}),
        Plain({{"generator", "APPDDefaultDiametersGenerator"}, {"name", "TRVDefaultOuterDiameter"}}),
        Plain({{"name", "TRVAfter"}}),
    };
    EXPECT_FALSE(run.Generate());
    EXPECT_EQ(run.Value("TRVDefaultInnerDiameter"), "240");
    EXPECT_EQ(run.Value("TRVAfter"), "(none)");
}

}  // namespace

namespace {

using namespace ppdgen_test;

TEST(SettingOptions, ColourModelsResolutionsAndKeywordCodes)
{
    Generation run;
    // The three numbers reach the document in another order. Created from 3, 8 and 0, the first
    // model fills the template as colour order 0, colour space 3 and 8 bits, and is named Gray.
    run.info->colorModels = {CreateColorModelValue(3, 8, 0, AQVString(), AQVString()),
                             CreateColorModelValue(1, 8, 0, AQVString(), AQVString())};
    // The fixture releases these values at its end, so the test does not. The first one is
    // expected under the user name "Automatic", the second under its own numbers.
    run.info->resolutions = {CreateResolutionValue(PMResolution{300, 300}),
                             CreateResolutionValue(PMResolution{600, 1200})};
    // Glossy is the chosen paper, and the description names "best" as its quality. The quality
    // option therefore defaults to best, although the setting below stands at "normal".
    run.model.Add("QVPaperType", {"plain", "glossy"}, "glossy");
    run.model.Add("QVQuality", {"normal", "best"}, "normal");
    // A generic code is one template for all choices of an option, and each class fills it with
    // its own arguments. The media class gives two strings, the option's code name and the choice,
    // as in "media.glossy". The quality class does not fill a template that asks for an integer,
    // so "%d" stays as written and is reported.
    run.info->options = EntryList{
        Plain({{"generator", "APPDColorModelOptionGenerator"},
               {"code-name", "ColorModel"},
               {"choice-generic-code", "<</cupsColorOrder %d/cupsColorSpace %d/cupsBitsPerColor %d>>"}}),
        Plain({{"generator", "APPDResolutionOptionGenerator"},
               {"code-name", "Resolution"},
               {"choice-generic-code", "<</HWResolution[%d %d]>>"}}),
        Plain({{"generator", "APPDMediaTypeOptionGenerator"},
               {"code-name", "media"},
               {"setting-name", "QVPaperType"},
               {"choice-generic-code", "<</MediaType(%@.%@)>>"}}),
        Plain({{"generator", "APPDOutputModeOptionGenerator"},
               {"code-name", "Quality"},
               {"setting-name", "QVQuality"},
               {"choice-generic-code", "<</Quality(%d)>>"}}),
        Plain({{"generator", "APPDDuplexOptionGenerator"}, {"code-name", "Duplex"}, {"setting-name", "QVQuality"}}),
    };
    testing::internal::CaptureStderr();
    ASSERT_TRUE(run.Generate());
    std::string const said = testing::internal::GetCapturedStderr();
    std::string const text = Document(run);
    // Each line is searched for on its own, so their order in the document is not checked. RGB is
    // expected as the default colour model although the Gray value comes first in the list.
    for (char const* line : {
             "*DefaultColorModel: RGB",
             "*ColorModel Gray/Gray: \"<</cupsColorOrder 0/cupsColorSpace 3/cupsBitsPerColor 8>>\"",
             "*ColorModel RGB/Color: \"<</cupsColorOrder 0/cupsColorSpace 1/cupsBitsPerColor 8>>\"",
             "*Resolution 300x300dpi/Automatic: \"<</HWResolution[300 300]>>\"",
             "*Resolution 600x1200dpi/600 x 1200 dpi: \"<</HWResolution[600 1200]>>\"",
             "*media glossy: \"<</MediaType(media.glossy)>>\"",
             "*DefaultQuality: best",
             "*Quality normal: \"<</Quality(%d)>>\"",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // The entry names a setting with values, but the printer does not support automatic duplex, so
    // no such option is written.
    EXPECT_EQ(text.find("*OpenUI *Duplex"), std::string::npos) << text;
    EXPECT_NE(said.find("\"<</Quality(%d)>>\" is left unformatted"), std::string::npos) << said;
}

TEST(SettingOptions, DuplexFollowsThePrinterAndCustomMediaNeedsACode)
{
    Generation run;
    // The fixture's printer has no duplex unless told otherwise; without this line the option
    // would be left out whatever the setting holds.
    run.info->duplex = true;
    run.model.Add("QVDuplex", {"None", "DuplexNoTumble"}, "None");
    // The setting is marked as not applicable and hidden, and its choices are still expected in
    // the PPD: the printer's ability decides here, not the current state of the job.
    run.model.SetState("QVDuplex", trvutils::kNotApplicableHidden);
    run.model.Add("QVPaperType", {"plain", "glossy"}, "plain");
    // The model knows custom media, but the media entry below has no code template, so no "custom"
    // choice may appear.
    run.model.Add("QVSupportedCustomMedia", {}, "");
    run.info->options = EntryList{
        Plain({{"generator", "APPDDuplexOptionGenerator"}, {"code-name", "Duplex"}, {"setting-name", "QVDuplex"}}),
        Plain({{"generator", "APPDMediaTypeOptionGenerator"}, {"code-name", "media"}, {"setting-name", "QVPaperType"}}),
    };
    ASSERT_TRUE(run.Generate());
    std::string const text = Document(run);
    EXPECT_NE(text.find("*Duplex DuplexNoTumble"), std::string::npos) << text;
    EXPECT_EQ(text.find("*media custom"), std::string::npos) << text;
}

}  // namespace

namespace {

using namespace ppdgen_test;

// A paper-type setting whose values carry the given boolean attributes.
void AddFlagged(Generation& run, char const* code,
                std::vector<std::pair<char const*, std::map<std::string, bool>>> const& values)
{
    // The setting is added without values, because the values built below carry attributes that
    // the model's plain list of names cannot express.
    trvutils::ISetting* setting = run.model.Add(code, {}, "");
    trvutils::ValuePick<trvutils::ISettingValue*> pick;
    // The pick holds bare pointers, so these holders keep the values alive until the setting has
    // received them.
    std::vector<test_support::Ptr<trvutils::ISettingValue>> held;
    for (auto const& [name, flags] : values) {
        trvutils::ADictionary attributes;
        attributes.SetData(AQVString("CodeName"), AQVString(name));
        attributes.SetData(AQVString("StrValue"), AQVString(name));
        // A flag that is not listed is not set at all, so a value can have it true, false or
        // missing, and the constraint tests use all three.
        for (auto const& [key, flag] : flags) {
            attributes.SetData(AQVString(key.c_str()), flag ? kCFBooleanTrue : kCFBooleanFalse);
        }
        held.emplace_back(trvutils::SettingValueFactory::CreateWithAttributes(AQVString("APaperType"), attributes),
                          false);
        pick.values.push_back(held.back().Get());
    }
    // The first value becomes the default, so the list passed in must not be empty.
    pick.pick = pick.values.front();
    test_support::Ptr<trvutils::ISettingConstructor> constructor(setting->GetConstructor(), false);
    constructor->SetDefaultValidValues(pick);
    // The value is chosen only after the valid values are in place.
    setting->SetValue(pick.pick, false, false);
}

trvutils::ADictionary Constraint(char const* generator, std::map<std::string, std::string> keys)
{
    // The keys are passed by value so that the class name can be added here; it replaces a
    // "generator" key that the caller may have given.
    keys["generator"] = generator;
    return Plain(keys);
}

TEST(ConstraintGenerators, PairsFromTheJobSettings)
{
    Generation run;
    // Black ink is true for plain, missing for glossy and false for matte. Grayscale is thus
    // barred on glossy and matte, which shows that a missing flag counts like a false one.
    // Automatic duplex is false for glossy only, so that paper alone is paired with the "color"
    // choice.
    AddFlagged(run, "QVPaperType",
               {{"plain", {{"BlackInk", true}, {"AutoDuplex", true}}},
                {"glossy", {{"AutoDuplex", false}}},
                {"matte", {{"BlackInk", false}, {"AutoDuplex", true}}}});
    run.model.Add("TRVColorMode", {"color", "grayscale"}, "color");
    // The class that pairs an option with itself starts from the first profile: the expected
    // statements join 1 with 2 and 1 with 3. The profile class below names "2" as its choice, so
    // only that profile is joined with grayscale.
    run.model.Add("QVProfile", {"1", "2", "3"}, "1");
    // Constraints name options, not settings. These entries tie each option to the setting whose
    // values the constraint classes go through, and they have to produce the options before the
    // constraints list runs.
    run.info->options = EntryList{
        Plain({{"code-name", "MediaType"}, {"setting-name", "QVPaperType"}}),
        Plain({{"code-name", "ColorMode"}, {"setting-name", "TRVColorMode"}}),
        Plain({{"code-name", "Profile"}, {"setting-name", "QVProfile"}}),
    };
    // The failing entry comes last on purpose in this list: a list stops at its first failure, so
    // the entries before it have written their pairs and the text can still be checked after a
    // false answer.
    run.info->constraints = EntryList{
        Constraint("APPDGrayscaleModeOnPaperTypeConstraintsGenerator",
                   {{"option-1", "ColorMode"},
                    {"choice-1", "grayscale"},
                    {"option-2", "MediaType"},
                    {"comment", "Black ink only on plain paper"}}),
        Constraint("APPDDuplexOnPaperTypeConstraintsGenerator",
                   {{"option-1", "MediaType"}, {"option-2", "ColorMode"}, {"choice-2", "color"}}),
        Constraint("APPDOwnSelfConstraintsGenerator", {{"option-1", "Profile"}, {"option-2", "Profile"}}),
        Constraint("APPDProfileIdConstraintsGenerator",
                   {{"option-1", "Profile"}, {"choice-1", "2"}, {"option-2", "ColorMode"}, {"choice-2", "grayscale"}}),
        Constraint("APPDPaperSrcOnPaperTypeConstraintsGenerator", {{"option-1", "NoSource"}}),
        Constraint("APPDPaperSrcOnPaperTypeConstraintsGenerator",
                   {{"option-1", "MediaType"}, {"option-2", "MediaType"}}),
    };
    // An entry whose option is missing is skipped; one whose setting is missing fails.
    EXPECT_FALSE(run.Generate());
    std::string const text = Document(run);
    // The line break in the first string ties the entry's comment to the first pair it produced,
    // directly above the glossy statement.
    for (char const* line : {
             "*% Black ink only on plain paper\n*UIConstraints: *ColorMode grayscale *MediaType glossy",
             "*UIConstraints: *ColorMode grayscale *MediaType matte",
             "*UIConstraints: *MediaType glossy *ColorMode color",
             "*UIConstraints: *Profile 1 *Profile 2",
             "*UIConstraints: *Profile 1 *Profile 3",
             "*UIConstraints: *Profile 2 *ColorMode grayscale",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // Plain paper has both flags true, so it may appear neither against grayscale nor, on the next
    // line, as the first side of a duplex pair.
    EXPECT_EQ(text.find("*ColorMode grayscale *MediaType plain"), std::string::npos) << text;
    EXPECT_EQ(text.find("*MediaType plain *ColorMode"), std::string::npos) << text;
}

}  // namespace

namespace {

using namespace ppdgen_test;

TEST(ConstraintGenerators, PairsFromThePrinterDescription)
{
    Generation run;
    // The papers carry no flags here, because both constraint classes in this test take their
    // facts from the printer description and not from the setting's values.
    AddFlagged(run, "QVPaperType", {{"plain", {}}, {"glossy", {}}, {"matte", {}}});
    run.model.Add("QVPrintQuality", {"draft", "normal", "best"}, "normal");
    run.model.Add("TRVColorMatching", {"auto", "colorsync"}, "auto");
    // These are the qualities each paper allows, and a constraint is expected for each one
    // missing. Plain lacks best and glossy lacks draft, which gives two pairs. Matte has all
    // three, in another order than the setting, and so gives none.
    run.info->typeQualities = {
        {"plain", {"draft", "normal"}}, {"glossy", {"normal", "best"}}, {"matte", {"best", "normal", "draft"}}};
    // Papers that have a ColorSync profile. Glossy is the only one not named, so it alone is
    // barred from the "colorsync" choice.
    run.info->profiledTypes = {"plain", "matte"};
    run.info->options = EntryList{
        Plain({{"code-name", "MediaType"}, {"setting-name", "QVPaperType"}}),
        Plain({{"code-name", "Quality"}, {"setting-name", "QVPrintQuality"}}),
        Plain({{"code-name", "Matching"}, {"setting-name", "TRVColorMatching"}}),
    };
    run.info->constraints = EntryList{
        Constraint("APPDQualityOnPaperTypeConstraintsGenerator", {{"option-1", "Quality"}, {"option-2", "MediaType"}}),
        Constraint("APPDPaperTypeOnColorSyncColorModeConstraintsGenerator",
                   {{"option-1", "Matching"}, {"choice-1", "colorsync"}, {"option-2", "MediaType"}}),
    };
    ASSERT_TRUE(run.Generate());
    std::string const text = Document(run);
    for (char const* line :
         {"*UIConstraints: *Quality best *MediaType plain", "*UIConstraints: *Quality draft *MediaType glossy",
          "*UIConstraints: *Matching colorsync *MediaType glossy"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // Every paper allows normal, so that quality may not occur in any pair. The checks after it
    // cover the other allowed combinations, which a reversed condition in either class would
    // write.
    EXPECT_EQ(text.find("*Quality normal *MediaType"), std::string::npos) << text;
    EXPECT_EQ(text.find("*Quality draft *MediaType plain"), std::string::npos) << text;
    EXPECT_EQ(text.find("*Quality draft *MediaType matte"), std::string::npos) << text;
    EXPECT_EQ(text.find("*Matching colorsync *MediaType plain"), std::string::npos) << text;
    EXPECT_EQ(text.find("*Matching colorsync *MediaType matte"), std::string::npos) << text;
}

}  // namespace
