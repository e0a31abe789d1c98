// CreateJobSettings over the fixture model: valid values and defaults for
// every combination of the parents' values, current values, setting keys,
// heuristics, the round trip through a job-settings cache file, and which
// result of a setting's parent combinations holds for all the others.
#include "ParserTestSupport.h"

#include <testsupport/TreePaths.h>

#include <jobsettings/ASettingDictionaryStorage.h>
#include <jobsettings/IJSHeuristic.h>
#include <jobsettings/ISettingSerializerGateway.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace parser_test;

namespace {

class CreateJobSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        model_ = new BuiltModel(Build(testsupport::SourcePath(PARSER_TEST_DATA), "Parser_Test_Model"));
    }
    static void TearDownTestSuite()
    {
        delete model_;
        model_ = nullptr;
    }

    static BuiltModel* model_;
};

BuiltModel* CreateJobSettingsTest::model_ = nullptr;

struct Case {
    char const* setting;
    char const* media;    // "" when the setting does not depend on it
    char const* quality;  // ""
    char const* expected;
};

// Valid values in rule order, then ">" and the default.
Case const kCases[] = {
    // Explicit values, no rules but a default rule reading the model.
    {"QVPaperType", "", "", "glossy,photo,plain>glossy"},
    // One parent: every media type gets its own result; on the tie the first
    // result in order (by default name) holds for all others.
    {"QVPrintQuality", "plain", "", "draft,normal>normal"},
    {"QVPrintQuality", "glossy", "", "normal,best>normal"},
    {"QVPrintQuality", "photo", "", "best>best"},
    // Enabled state from its own single-valid-value rules.
    {"QVPrintQualityEnabledState", "plain", "", "mutable-enabled>mutable-enabled"},
    {"QVPrintQualityEnabledState", "glossy", "", "mutable-enabled>mutable-enabled"},
    {"QVPrintQualityEnabledState", "photo", "", "locked-enabled>locked-enabled"},
    // Two parents; a value without a default rule holds as the default.
    {"Finish", "plain", "draft", "matte>matte"},
    {"Finish", "plain", "normal", "matte>matte"},
    {"Finish", "plain", "best", "gloss>gloss"},
    {"Finish", "glossy", "draft", "matte>matte"},
    {"Finish", "glossy", "normal", "matte,satin>satin"},
    {"Finish", "glossy", "best", "satin,gloss>satin"},
    {"Finish", "photo", "draft", "matte,gloss>gloss"},
    {"Finish", "photo", "normal", "matte,satin,gloss>gloss"},
    {"Finish", "photo", "best", "satin,gloss>gloss"},
    // Single valid value: where no rule holds, the first value without a
    // rule in name order.
    {"Tray", "plain", "", "lower>lower"},
    {"Tray", "photo", "", "side>side"},
    // Matrix: the wildcard cell for all, the photo cell (no default) apart.
    {"Profile", "plain", "draft", "P,Q>P"},
    {"Profile", "glossy", "best", "P,Q>P"},
    {"Profile", "photo", "best", "Q>"},
    {"Profile", "photo", "normal", "Q>"},
    // Explicit integer value and a range that skips its integer.
    {"Copies", "", "", "i3,i4,i6,V5>i3"},
    // Initialisation function: one case per media type and its qualities.
    {"QVInputColorResolution", "plain", "draft", "i300x300>i300x300"},
    {"QVInputColorResolution", "glossy", "normal", "i600x600>i600x600"},
    {"QVInputColorResolution", "photo", "best", "i1200x1200>i1200x1200"},
    {"QVOutputResolution", "plain", "draft", "300x300dpi>300x300dpi"},
    {"QVOutputResolution", "glossy", "best", "1200x1200dpi>1200x1200dpi"},
    {"QVOutputResolutionEnabledState", "", "", "mutable-enabled>mutable-enabled"},
};

TEST_F(CreateJobSettingsTest, ValidValuesAndDefaultForEveryParentCombination)
{
    for (Case const& c : kCases) {
        std::map<std::string, std::string> parents;
        if (*c.media != '\0')
            parents["QVPaperType"] = c.media;
        if (*c.quality != '\0')
            parents["QVPrintQuality"] = c.quality;
        ASSERT_NE(model_->Setting(c.setting), nullptr) << c.setting;
        EXPECT_EQ(ValidFor(*model_, c.setting, parents), c.expected)
            << c.setting << " with " << c.media << " " << c.quality;
    }
}

TEST_F(CreateJobSettingsTest, EverySettingHasAValidCurrentValue)
{
    std::map<std::string, std::string> expected = {
        {"QVPaperType", "glossy"}, {"QVPrintQuality", "normal"},         {"Finish", "satin"}, {"Tray", "lower"},
        {"Profile", "P"},          {"QVOutputResolution", "600x600dpi"},
    };
    for (auto const& [name, value] : expected) {
        trvutils::ISettingValue* current = model_->Setting(name)->GetValue();
        ASSERT_NE(current, nullptr) << name;
        EXPECT_EQ(Text(current->GetCodeName()), value) << name;
    }
    EXPECT_TRUE(model_->job->IsValid());
    EXPECT_FALSE(model_->job->IsMutable());
}

TEST_F(CreateJobSettingsTest, SettingKeysFromTheDescription)
{
    struct Keys {
        char const* setting;
        char const* key;
        unsigned long value;
    };
    Keys const rows[] = {
        {"QVPaperType", "SettingTypeKey", 0},
        {"QVPaperType", "SettingUITypeKey", 2},
        {"QVPaperType", "SettingContainerAccessKey", 3},
        {"QVPaperType", "SettingContainerWeightKey", 20},
        {"QVPrintQuality", "SettingTypeKey", 1},
        {"QVPrintQuality", "SettingUITypeKey", 1},
        {"QVPrintQuality", "SettingContainerAccessKey", 0},  // "sometimes" is no access mode
        {"Finish", "SettingContainerAccessKey", 2},
        {"Copies", "SettingUITypeKey", 3},
        {"QVInputColorResolution", "SettingTypeKey", 0},
        {"QVInputColorResolution", "SettingContainerAccessKey", 0},
    };
    for (Keys const& row : rows) {
        unsigned long value = 99;
        EXPECT_TRUE(model_->Setting(row.setting)->GetIntegerAttribute(AQVString(row.key), value)) << row.setting;
        EXPECT_EQ(value, row.value) << row.setting << " " << row.key;
    }
    bool used = false;
    EXPECT_TRUE(model_->Setting("QVPaperType")->GetBoolAttribute(AQVString("SettingUsedByApplicationKey"), used));
    EXPECT_TRUE(used);
    EXPECT_EQ(Text(model_->Setting("QVOutputResolution")->GetValueClassName()), "AStringValue");
    EXPECT_EQ(Text(model_->Setting("QVInputColorResolution")->GetValueClassName()), "AResolutionValue");
}

TEST_F(CreateJobSettingsTest, HeuristicsGoWhereTheirElementNameSays)
{
    Owned<trvutils::ISettingSerializerGateway> gateway(model_->Setting("Extras")->GetSerializerGateway(), false);
    EXPECT_EQ(gateway->GetGetValueHeuristics().size(), 1u);
    EXPECT_EQ(gateway->GetGetAllValidValuesHeuristics().size(), 1u);
    EXPECT_EQ(gateway->GetReadFromContainerHeuristics().size(), 1u);

    // "SetValue" and any other element name become set-value heuristics; a
    // switched-off element is left out.
    std::vector<std::string> setValue;
    Owned<trvutils::ISetValueHeuristicsEnumerator> heuristics(model_->job->CreateSetValueHeuristicsEnumerator(), false);
    while (trvutils::IJSSVHeuristic* h = heuristics->Next())
        setValue.push_back(Text(h->GetName()) + " " + Text(h->GetSourceSettingName()) + ">" +
                           Text(h->GetSettingName()));
    EXPECT_EQ(setValue,
              (std::vector<std::string>{"AJSSetValueSetDefaultHeuristic QVPaperType>Extras",
                                        "AJSSetValueSameAsSourceHeuristic QVPrintQuality>Extras"}));
}

// The cache file does not carry weights; a loaded enabled-state setting
// weighs 0 like the one it was saved from.
TEST_F(CreateJobSettingsTest, LoadedEnabledStateSettingsKeepTheirWeight)
{
    ScratchFolder folder;
    ASSERT_TRUE(model_->job->Save(folder.Url("Parser_Test_Model.jtz")));
    Owned<trvutils::IJobSettings> loaded(trvutils::IJobSettings::Create(), false);
    ASSERT_TRUE(loaded->Load(folder.Url("Parser_Test_Model.jtz")));
    std::size_t enabledStates = 0;
    Owned<trvutils::ISettingsEnumerator> settings(loaded->CreateSettingsEnumerator(), false);
    while (trvutils::ISetting* setting = settings->Next()) {
        if (setting->IsEnabledStateSetting()) {
            ++enabledStates;
            EXPECT_EQ(setting->GetWeight(), 0u) << Text(setting->GetCodeName());
        }
    }
    EXPECT_GT(enabledStates, 0u);
}

TEST_F(CreateJobSettingsTest, SavesToACacheFileAndLoadsBackEqual)
{
    ScratchFolder folder;
    ASSERT_TRUE(model_->job->Save(folder.Url("Parser_Test_Model.jtz")));
    Owned<trvutils::IJobSettings> loaded(trvutils::IJobSettings::Create(), false);
    ASSERT_TRUE(loaded->Load(folder.Url("Parser_Test_Model.jtz")));
    EXPECT_TRUE(SameJobSettings(model_->job.Get(), loaded.Get()));
    EXPECT_TRUE(SameJobSettings(loaded.Get(), model_->job.Get()));
    EXPECT_EQ(ValidFor(*model_, "Finish", {{"QVPaperType", "photo"}, {"QVPrintQuality", "draft"}}),
              "matte,gloss>gloss");
}

}  // namespace

namespace {

// The code name of the pick of what a setting holds when no case applies,
// read from its stored form.
std::string DefaultPickOf(trvutils::ISetting* setting)
{
    trvutils::ASettingDictionaryStorage storage;
    storage.Encode(setting);
    CFDictionaryRef const stored = storage.GetDictionary().Get();
    auto const pick = static_cast<CFArrayRef>(CFDictionaryGetValue(stored, CFSTR("SettingDefaultValidValues")));
    auto const all = static_cast<CFArrayRef>(CFDictionaryGetValue(stored, CFSTR("SettingAllValues")));
    if (pick == nullptr || all == nullptr || CFArrayGetCount(pick) < 2)
        return "<none>";
    int pickRef = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(pick, 1)), kCFNumberIntType, &pickRef);
    for (CFIndex i = 0; i < CFArrayGetCount(all); ++i) {
        auto const entry = static_cast<CFArrayRef>(CFArrayGetValueAtIndex(all, i));
        int ref = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(entry, 0)), kCFNumberIntType, &ref);
        if (ref != pickRef)
            continue;
        auto const value = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(entry, 1));
        return Text(AQVString(static_cast<CFStringRef>(CFDictionaryGetValue(value, CFSTR("code-name")))));
    }
    return "<none>";
}

}  // namespace

TEST(ValueListsTest, TheMostFrequentResultHoldsForAllOtherCombinationsTiesToTheFirst)
{
    // Five media give three results: "x" once, "y" and "z" twice each. "y"
    // is the most frequent that comes first (results order by default name),
    // so it holds wherever no combination of its own does; the least
    // frequent ("x") or the last of the tie ("z") must not.
    ScratchFolder folder;
    std::string const ordinal = "<value-type Type=\"STRING\">AOrdinalValue</value-type>";
    folder.WriteModel("<job-settings>"
                      "<Media><user-name Type=\"STRING\">Media</user-name>" +
                      ordinal +
                      "<possible-values><m1/><m2/><m3/><m4/><m5/></possible-values></Media>"
                      "<Size><user-name Type=\"STRING\">Size</user-name>" +
                      ordinal +
                      "<possible-values><x/><y/><z/></possible-values>"
                      "<default-value Type=\"STRING\">x if Media in {m1}. y if Media in {m2, m4}. z otherwise."
                      "</default-value></Size>"
                      "</job-settings>");
    BuiltModel built = Build(folder.Path(), "Scratch_Model");
    EXPECT_EQ(DefaultPickOf(built.Setting("Size")), "y");
    struct {
        char const* media;
        char const* expected;
    } const combinations[] = {
        {"m1", "x,y,z>x"}, {"m2", "x,y,z>y"}, {"m3", "x,y,z>z"}, {"m4", "x,y,z>y"}, {"m5", "x,y,z>z"}};
    for (auto const& c : combinations)
        EXPECT_EQ(ValidFor(built, "Size", {{"Media", c.media}}), c.expected) << c.media;
}
