// The job-settings input over job settings built in code, and the value
// classes made from the printer description.
#include "APPDSettingValue.h"

#include <ppdgen/IPPDJobSettingsInfo.h>
#include <ppdgen/PPDSettingValues.h>

#include "SettingModel.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using namespace PPDGeneration;
using test_support::Model;
using testsupport::Text;

// Holds the reference that Create hands out and releases it at the end of the test, also when an
// ASSERT returns early. A null pointer is accepted, so a test can check the result of Create after
// wrapping it.
struct InfoPtr {
    explicit InfoPtr(IPPDJobSettingsInfo* info) : info(info) {}
    ~InfoPtr()
    {
        if (info != nullptr) {
            info->Release();
        }
    }
    IPPDJobSettingsInfo* operator->() const { return info; }
    IPPDJobSettingsInfo* info;
};

// Joins the code names with single spaces, in list order, so one string comparison checks content,
// order and count. A null entry shows up as "(null)" instead of being dereferenced.
std::string Codes(SettingValueList const& values)
{
    std::string codes;
    for (IPPDSettingValue* value : values) {
        codes += (codes.empty() ? "" : " ") + (value != nullptr ? Text(value->GetCodeName()) : "(null)");
    }
    return codes;
}

// Compares pointers, not just names: repeated lookups, by setting or by name, must lead to the
// same objects.
TEST(JobSettingsInfo, WrapsSettingsAndValuesOnceByName)
{
    Model model;
    model.Add("QVPaperType", {"plain", "glossy", "matte"}, "glossy");
    model.Add("QVOther", {"a", "b"}, "a");
    InfoPtr info(IPPDJobSettingsInfo::Create(model.Job()));
    ASSERT_NE(info.info, nullptr);

    IPPDSetting* type = info->GetSetting(AQVString("QVPaperType"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, info->GetSetting(AQVString("QVPaperType")));
    // Equal addresses mean that the list is kept by the setting and not built anew for each call.
    EXPECT_EQ(&type->GetValues(), &type->GetValues());
    EXPECT_EQ(Codes(type->GetValues()), "plain glossy matte");
    EXPECT_EQ(type->GetValues()[0], info->GetSettingValues(AQVString("QVPaperType"))[0]);
    IPPDSettingValue* const paperType = type->GetValues()[0];
    IPPDSettingValue* const other = info->GetSettingValues(AQVString("QVOther"))[0];
    // typeid compares the exact dynamic type, so an object of a further derived class would not
    // pass. QVPaperType gets its own value class, while QVOther falls back to the general one.
    EXPECT_TRUE(typeid(*paperType) == typeid(ASharedObject<APPDPaperTypeValue>));
    EXPECT_TRUE(typeid(*other) == typeid(ASharedObject<APPDSettingValue>));

    EXPECT_EQ(Text(info->GetDefaultValueCodeName(AQVString("QVPaperType"))), "glossy");
    EXPECT_EQ(type->GetDefaultValue(), type->FindValue(AQVString("glossy")));
    // The change comes after the setting was wrapped: GetCurrentValue has to follow the job from
    // glossy to matte.
    model.Set("QVPaperType", "matte");
    EXPECT_EQ(type->GetCurrentValue(), info->FindSettingValue(AQVString("QVPaperType"), AQVString("matte")));
    // An unknown code name gives null, not the default or current value.
    EXPECT_EQ(info->FindSettingValue(AQVString("QVPaperType"), AQVString("none")), nullptr);
    EXPECT_TRUE(info->IsSettingApplicable(AQVString("QVPaperType")));
}

// An empty model has none of the settings asked for. Lookups then answer null, empty or false,
// except custom paper sizes, which count as supported.
TEST(JobSettingsInfo, MissingSettingsAnswerTheDefaults)
{
    Model model;
    InfoPtr info(IPPDJobSettingsInfo::Create(model.Job()));
    EXPECT_EQ(info->GetSetting(AQVString("QVNone")), nullptr);
    EXPECT_TRUE(info->GetSettingValues(AQVString("QVNone")).empty());
    EXPECT_TRUE(info->GetDefaultValueCodeName(AQVString("QVNone")).IsEmpty());
    EXPECT_FALSE(info->IsSettingApplicable(AQVString("QVNone")));
    EXPECT_EQ(info->FindSettingValue(AQVString("QVNone"), AQVString("a")), nullptr);
    EXPECT_TRUE(info->IsCustomPaperSizeSupported());
    EXPECT_FALSE(info->IsCustomMediaSupported());
    EXPECT_FALSE(info->IsImagingModeManualApplicable());
}

TEST(JobSettingsInfo, NotApplicableSetting)
{
    Model model;
    model.Add("QVSimpleImageEnhancement", {"on", "off"}, "on");
    // The setting exists and has a value, so it is the hidden state alone that makes the answer
    // false.
    model.SetState("QVSimpleImageEnhancement", trvutils::kNotApplicableHidden);
    InfoPtr info(IPPDJobSettingsInfo::Create(model.Job()));
    EXPECT_FALSE(info->IsSimpleImageEnhancementApplicable());
}

TEST(JobSettingsInfo, SettingWithoutValidValuesAnswersItsCurrentValue)
{
    Model model;
    model.Add("QVEmpty", {}, "");
    InfoPtr info(IPPDJobSettingsInfo::Create(model.Job()));
    SettingValueList const values = info->GetSettingValues(AQVString("QVEmpty"));
    // Stops the test before values[0] is read from an empty list.
    ASSERT_EQ(values.size(), 1U);
    ASSERT_NE(values[0], nullptr);
    EXPECT_TRUE(values[0]->GetCodeName().IsEmpty());
    // Starts at 5 to show that a failed attribute lookup leaves the caller's variable untouched.
    std::int64_t number = 5;
    EXPECT_FALSE(values[0]->GetIntAttribute(AQVString("IntValue"), number));
    EXPECT_EQ(number, 5);
}

TEST(SettingValues, ColorModelNamesAndAttributes)
{
    struct Case {
        int space;
        int bits;
        char const* code;
        char const* user;
    };
    // Space and bits together choose the names. At 16 bits the code name ends in the total over
    // its channels: RGB48 is 3 x 16 and RGBW64 is 4 x 16. Space 3 at 16 bits has no name, yet its
    // attributes still answer 3 and 16.
    Case const cases[] = {{3, 8, "Gray", "Gray"},
                          {1, 8, "RGB", "Color"},
                          {17, 8, "RGBW", "Color + W"},
                          {1, 16, "RGB48", "Advanced Color"},
                          {17, 16, "RGBW64", "Advanced Color + W"},
                          {3, 16, "", ""}};
    for (Case const& c : cases) {
        IPPDSettingValue* value = CreateColorModelValue(c.space, c.bits, 0, AQVString(), AQVString());
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(Text(value->GetCodeName()), c.code);
        EXPECT_EQ(Text(value->GetUserName()), c.user);
        std::int64_t out = 0;
        EXPECT_TRUE(value->GetIntAttribute(AQVString("cupsColorSpace"), out));
        EXPECT_EQ(out, c.space);
        EXPECT_TRUE(value->GetIntAttribute(AQVString("cupsBitsPerColor"), out));
        EXPECT_EQ(out, c.bits);
        EXPECT_FALSE(value->GetIntAttribute(AQVString("other"), out));
        // The caller owns the created value and has to release it.
        value->Release();
    }
    // Names passed in win over the derived ones: space 1 at 8 bits would otherwise be "RGB" and
    // "Color".
    IPPDSettingValue* named = CreateColorModelValue(1, 8, 0, AQVString("None"), AQVString("Automatic"));
    EXPECT_EQ(Text(named->GetCodeName()), "None");
    EXPECT_EQ(Text(named->GetUserName()), "Automatic");
    named->Release();
}

TEST(SettingValues, ResolutionIsTruncated)
{
    // 300.9 tells truncation from rounding, which would give 301; 600.2 becomes 600 either way.
    IPPDSettingValue* value = CreateResolutionValue(PMResolution{300.9, 600.2});
    EXPECT_EQ(Text(value->GetCodeName()), "300x600dpi");
    EXPECT_EQ(Text(value->GetUserName()), "300 x 600 dpi");
    std::int64_t out = 0;
    EXPECT_TRUE(value->GetIntAttribute(AQVString("vertical-resolution"), out));
    EXPECT_EQ(out, 600);
    value->Release();
}

TEST(SettingValues, RegistryKeepsTheFirstCreator)
{
    // QVPaperType already has a creator, as the value class in the first test shows, so this
    // registration must be refused.
    EXPECT_FALSE(RegisterSettingValueCreator(AQVString("QVPaperType"), nullptr));
    // The value is created from the setting name alone, with a null second argument; the name
    // decides the class.
    IPPDSettingValue* value = CreateSettingValue(AQVString("QVPaperInfo"), nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(typeid(*value) == typeid(ASharedObject<APPDPaperSizeValue>));
    value->Release();
}

}  // namespace
