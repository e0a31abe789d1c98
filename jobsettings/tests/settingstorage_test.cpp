// One setting as a stored dictionary: the keys written, the round trip into
// other job settings, and what decoding tolerates or refuses.
#include <jobsettings/ASettingDictionaryStorage.h>

#include "SettingStorageModel.h"

#include <jobsettings/ISettingSerializerGateway.h>
#include <jobsettings/SettingsEnumerators.h>
#include <trvutils/AQVException.h>

#include <CoreFoundation/CFNumber.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace test_support;
using trv::AQVString;

namespace {

// Job settings holding empty settings of the same code names as `from`.
Ptr<trv::IJobSettings> EmptyTwin(trv::IJobSettings* from)
{
    // The settings have to exist before decoding starts, because Decode fills a setting that
    // already sits in job settings and does not create one.
    Ptr<trv::IJobSettings> job(trv::IJobSettings::Create(), false);
    for (std::string const& name : CodeNames(from)) {
        AddEmpty(job.Get(), name.c_str());
    }
    return job;
}

// Puts the four heuristic lists into one, with a prefix for the list each name came from. The
// order within a list is kept, so a comparison also catches heuristics that were swapped or moved
// to another list.
std::vector<std::string> HeuristicNames(trv::ISetting* setting)
{
    Ptr<trv::ISettingSerializerGateway> gateway(setting->GetSerializerGateway(), false);
    std::vector<std::string> names;
    for (auto const& h : gateway->GetGetValueHeuristics())
        names.push_back("gv " + Text(h->GetName()));
    for (auto const& h : gateway->GetGetValidValuesHeuristics())
        names.push_back("gvv " + Text(h->GetName()));
    for (auto const& h : gateway->GetGetAllValidValuesHeuristics())
        names.push_back("gavv " + Text(h->GetName()));
    for (auto const& h : gateway->GetReadFromContainerHeuristics())
        names.push_back("rfc " + Text(h->GetName()));
    return names;
}

// The getter's result is ignored here. A key that gets no answer shows up as 99, a value none of
// the checks expect.
unsigned long IntAttribute(trv::ISetting* setting, char const* key)
{
    unsigned long value = 99;
    setting->GetIntegerAttribute(AQVString(key), value);
    return value;
}

class SettingStorageTest : public ::testing::Test {
protected:
    void SetUp() override { BuildRichModel(m); }

    // Decodes `data` into the Quality setting of an empty twin of the model.
    trv::ISetting* DecodeQuality(trv::ADictionary const& data)
    {
        // The twin is kept in the fixture so that the returned setting outlives this call. The
        // next call replaces it, so a setting from an earlier call must not be used after that.
        twin = EmptyTwin(m.Job());
        trv::ISetting* target = twin->SettingFromCodeName(AQVString("Quality"));
        trv::ASettingDictionaryStorage storage(data);
        storage.Decode(target);
        return target;
    }

    Model m;
    Ptr<trv::IJobSettings> twin;
};

TEST_F(SettingStorageTest, WritesEveryKeyWithItsType)
{
    trv::ADictionary data = Encoded(m.S("Quality"));
    struct Key {
        char const* name;
        CFTypeID type;
    };
    // The value types are part of the stored format. SettingCurrentValue is a dictionary because
    // Quality holds a value; a setting without one stores a number there, as
    // NoValueIsStoredAsNaNAndReadBackAsNone shows.
    Key const keys[] = {
        {"SettingValueTypeClassName", CFStringGetTypeID()},
        {"SettingUserName", CFStringGetTypeID()},
        {"SettingCurrentValue", CFDictionaryGetTypeID()},
        {"SettingAllValues", CFArrayGetTypeID()},
        {"SettingDependencies", CFArrayGetTypeID()},
        {"SettingValidValues", CFArrayGetTypeID()},
        {"SettingDefaultValidValues", CFArrayGetTypeID()},
        {"SettingEnabledStateFlag", CFBooleanGetTypeID()},
        {"SettingEnabledSetting", CFStringGetTypeID()},
        {"SettingMaxValueRef", CFNumberGetTypeID()},
        {"SettingUsedByApplication", CFBooleanGetTypeID()},
        {"SettingType", CFNumberGetTypeID()},
        {"SettingUIType", CFNumberGetTypeID()},
        {"SettingTicketAccess", CFNumberGetTypeID()},
        {"SettingTicketWeight", CFNumberGetTypeID()},
        {"SettingGetValueHeuristics", CFArrayGetTypeID()},
        {"SettingGetValidValuesHeuristics", CFArrayGetTypeID()},
        {"SettingGetAllValidValuesHeuristics", CFArrayGetTypeID()},
        {"SettingReadFromContainerHeuristics", CFArrayGetTypeID()},
    };
    // The loop finds missing keys and this count finds extra ones, so a newly written key must be
    // added to the table above. There are 19 for a normal setting, one more than for a companion,
    // which has no SettingEnabledSetting.
    EXPECT_EQ(data.GetCount(), std::size(keys));
    for (Key const& key : keys) {
        void const* item = nullptr;
        // A fatal check, because after a failed lookup the item would still be null and
        // CFGetTypeID cannot take null.
        ASSERT_NO_THROW(data.GetDataAsCFType(AQVString(key.name), &item)) << key.name;
        EXPECT_EQ(CFGetTypeID(item), key.type) << key.name;
    }
    AQVString companion;
    data.GetData(AQVString("SettingEnabledSetting"), &companion);
    EXPECT_EQ(Text(companion), "QualityEnabledState");
    trv::AArray dependencies;
    data.GetData(AQVString("SettingDependencies"), &dependencies);
    EXPECT_EQ(dependencies.GetCount(), 2u);

    // The companion itself: flag set, no link, 18 keys.
    trv::ADictionary state = Encoded(m.S("QualityEnabledState"));
    bool flag = false;
    state.GetData(AQVString("SettingEnabledStateFlag"), &flag);
    EXPECT_TRUE(flag);
    EXPECT_FALSE(state.ContainsKey(AQVString("SettingEnabledSetting")));
    EXPECT_EQ(state.GetCount(), 18u);
}

TEST_F(SettingStorageTest, EverySettingRoundTripsIntoOtherJobSettings)
{
    Ptr<trv::IJobSettings> job = EmptyTwin(m.Job());
    std::vector<std::string> const names = CodeNames(m.Job());
    ASSERT_EQ(names.size(), 6u);
    // Decoding finishes for the whole job before anything is compared, since rules and companion
    // links refer to other settings by name and those should be filled by then.
    for (std::string const& name : names) {
        trv::ASettingDictionaryStorage storage(Encoded(m.S(name)));
        storage.Decode(job->SettingFromCodeName(AQVString(name.c_str())));
    }
    for (std::string const& name : names) {
        trv::ISetting* original = m.S(name);
        trv::ISetting* copy = job->SettingFromCodeName(AQVString(name.c_str()));
        // Encoding the copy again and comparing dictionaries covers the stored keys in one step.
        // The checks below look at the live object, where a fault shared by encoding and decoding
        // could hide.
        EXPECT_TRUE(Encoded(original) == Encoded(copy)) << name;
        EXPECT_EQ(Name(copy->GetValue()), Name(original->GetValue())) << name;
        EXPECT_EQ(Text(copy->GetUserName()), Text(original->GetUserName())) << name;
        EXPECT_EQ(HeuristicNames(copy), HeuristicNames(original)) << name;
        EXPECT_TRUE(copy->IsEqual(original)) << name;
        // The current weight is not stored: a decoded setting starts at 1 and a companion at 0.
        // SettingTicketWeight is the container weight, checked below as 42.
        EXPECT_EQ(copy->GetWeight(), original->IsEnabledStateSetting() ? 0u : 1u) << name;
    }
    trv::ISetting* quality = job->SettingFromCodeName(AQVString("Quality"));
    // StoreGV2 stands before StoreGV, so the stored order is what counts, not the order of the
    // names.
    EXPECT_EQ(
        HeuristicNames(quality),
        (std::vector<std::string>{"gv StoreGV2", "gv StoreGV", "gvv StoreGVV", "gavv StoreGAVV", "rfc StoreRFC"}));
    // 7 and 42 differ from the presets 3 and 20, so these values can only have come from the
    // dictionary.
    EXPECT_EQ(IntAttribute(quality, "SettingContainerAccessKey"), 7u);
    EXPECT_EQ(IntAttribute(quality, "SettingContainerWeightKey"), 42u);
    EXPECT_EQ(quality->GetEnabledStateSetting(false), job->SettingFromCodeName(AQVString("QualityEnabledState")));
    // The rules work against the decoded settings.
    job->SettingFromCodeName(AQVString("Media"))
        ->SetValue(job->SettingFromCodeName(AQVString("Media"))->FindValueByCodeName(AQVString("Disc").GetCFString()),
                   false, false);
    // The value is looked up in the twin's own PaperSize, so the rules of the decoded Quality are
    // tried with values that were decoded too, not with objects of the original model.
    job->SettingFromCodeName(AQVString("PaperSize"))
        ->SetValue(
            job->SettingFromCodeName(AQVString("PaperSize"))->FindValueByCodeName(AQVString("CD12").GetCFString()),
            false, false);
    trv::ValuePick<trv::ISettingValue*> valid;
    quality->GetValidValues(valid);
    // With Media at Disc and PaperSize at CD12 the decoded rules leave Best alone. Had the rules
    // been lost or tied to the original model, this pick would differ.
    EXPECT_EQ(Names(valid.values), "Best");
}

TEST_F(SettingStorageTest, NoValueIsStoredAsNaNAndReadBackAsNone)
{
    trv::ISetting* empty = AddEmpty(m.Job(), "Blank");
    Ptr<trv::ISettingConstructor>(empty->GetConstructor(), false)->SetValueClassName(AQVString("AStringValue"));
    trv::ADictionary data = Encoded(empty);
    CFNumberRef current = nullptr;
    // The key is written even without a value, as a number in place of the usual dictionary, so a
    // reader can tell the two cases apart by type.
    data.GetData(AQVString("SettingCurrentValue"), &current);
    ASSERT_EQ(CFGetTypeID(current), CFNumberGetTypeID());
    double number = 0;
    CFNumberGetValue(current, kCFNumberDoubleType, &number);
    // NaN is not equal even to itself, so a comparison with == could not test this.
    EXPECT_TRUE(std::isnan(number));

    Ptr<trv::IJobSettings> job(trv::IJobSettings::Create(), false);
    trv::ISetting* target = AddEmpty(job.Get(), "Blank");
    AddEmpty(job.Get(), "BlankEnabledState");
    trv::ASettingDictionaryStorage(data).Decode(target);
    EXPECT_EQ(target->GetValue(), nullptr);
}

TEST_F(SettingStorageTest, DecodingToleratesOdditiesOfOptionalKeys)
{
    struct Case {
        char const* what;
        std::function<void(trv::ADictionary&)> change;
        std::function<void(trv::ISetting*)> check;
    };
    // The cases alter keys that decoding can do without. A number outside its range becomes 0, as
    // with type 2, type -1 and UI type 4, while UI type 3 is the last one kept. A missing or
    // mistyped entry falls back to a preset or to no value.
    Case const cases[] = {
        {"type 2 is out of range", [](trv::ADictionary& d) { d.SetData(AQVString("SettingType"), 2); },
         [](trv::ISetting* s) { EXPECT_EQ(IntAttribute(s, "SettingTypeKey"), 0u); }},
        {"type -1 is out of range", [](trv::ADictionary& d) { d.SetData(AQVString("SettingType"), -1); },
         [](trv::ISetting* s) { EXPECT_EQ(IntAttribute(s, "SettingTypeKey"), 0u); }},
        {"ui type 3 stays", [](trv::ADictionary& d) { d.SetData(AQVString("SettingUIType"), 3); },
         [](trv::ISetting* s) { EXPECT_EQ(IntAttribute(s, "SettingUITypeKey"), 3u); }},
        {"ui type 4 is out of range", [](trv::ADictionary& d) { d.SetData(AQVString("SettingUIType"), 4); },
         [](trv::ISetting* s) { EXPECT_EQ(IntAttribute(s, "SettingUITypeKey"), 0u); }},
        {"missing access and weight give presets",
         [](trv::ADictionary& d) {
             // Quality itself stores 7 and 42, so the 3 and 20 expected below show that presets
             // step in when the keys are gone.
             d.RemoveItem(AQVString("SettingTicketAccess"));
             d.RemoveItem(AQVString("SettingTicketWeight"));
             d.RemoveItem(AQVString("SettingUsedByApplication"));
         },
         [](trv::ISetting* s) {
             EXPECT_EQ(IntAttribute(s, "SettingContainerAccessKey"), 3u);
             EXPECT_EQ(IntAttribute(s, "SettingContainerWeightKey"), 20u);
             bool used = true;
             s->GetBoolAttribute(AQVString("SettingUsedByApplicationKey"), used);
             EXPECT_FALSE(used);
         }},
        {"missing user name", [](trv::ADictionary& d) { d.RemoveItem(AQVString("SettingUserName")); },
         [](trv::ISetting* s) { EXPECT_EQ(Text(s->GetUserName()), "unknown setting"); }},
        {"user name of another type", [](trv::ADictionary& d) { d.SetData(AQVString("SettingUserName"), 5); },
         [](trv::ISetting* s) { EXPECT_EQ(Text(s->GetUserName()), "unknown setting"); }},
        {"unregistered heuristic cuts its list only",
         [](trv::ADictionary& d) {
             // The unknown name sits between two registered ones. Reading stops there, so StoreGV
             // stays and StoreGV2 is dropped although it is registered. The other three lists are
             // not affected.
             trv::AArray list;
             list.Append(HeuristicData("StoreGV").Get());
             list.Append(HeuristicData("NoSuchHeuristic").Get());
             list.Append(HeuristicData("StoreGV2").Get());
             d.SetData(AQVString("SettingGetValueHeuristics"), list);
         },
         [](trv::ISetting* s) {
             EXPECT_EQ(HeuristicNames(s),
                       (std::vector<std::string>{"gv StoreGV", "gvv StoreGVV", "gavv StoreGAVV", "rfc StoreRFC"}));
             // Losing part of the heuristics does not stop the decode: the current value is still
             // read.
             EXPECT_EQ(Name(s->GetValue()), "Best");
         }},
        {"bad default pick is ignored",
         [](trv::ADictionary& d) { d.SetData(AQVString("SettingDefaultValidValues"), AQVString("junk")); },
         [](trv::ISetting* s) { EXPECT_EQ(Name(s->GetValue()), "Best"); }},
        {"current value of another type gives none",
         [](trv::ADictionary& d) { d.SetData(AQVString("SettingCurrentValue"), AQVString("Best")); },
         [](trv::ISetting* s) { EXPECT_EQ(s->GetValue(), nullptr); }},
        {"duplicate ref keeps the first value",
         [](trv::ADictionary& d) {
             // An entry is a pair of ref and value. The clash joins the first entry's ref to the
             // second entry's value and goes at the end, so decoding meets that ref twice. The
             // earlier value, Draft, has to win and the table must stay at three.
             trv::AArray values;
             d.GetData(AQVString("SettingAllValues"), &values);
             trv::AArray first(static_cast<CFArrayRef>(values.GetValue(0)));
             trv::AArray second(static_cast<CFArrayRef>(values.GetValue(1)));
             trv::AArray clash(2);
             clash.Append(first.GetValue(0));
             clash.Append(second.GetValue(1));
             values.Append(clash.Get());
             d.SetData(AQVString("SettingAllValues"), values);
         },
         [](trv::ISetting* s) {
             Ptr<trv::ISettingSerializerGateway> gateway(s->GetSerializerGateway(), false);
             auto table = gateway->GetAllValuesMap();
             EXPECT_EQ(table.size(), 3u);
             EXPECT_EQ(Name(table.begin()->second.Get()), "Draft");
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is encoded afresh for each case, so a change made for one case does not
        // carry over into the next.
        trv::ADictionary data = Encoded(m.S("Quality"));
        trv::ADictionary changed;
        changed.Create();
        changed.Merge(data, true);
        c.change(changed);
        trv::ISetting* target = nullptr;
        // Fatal on failure, because target would still be null and the check functions use it
        // straight away.
        ASSERT_NO_THROW(target = DecodeQuality(changed));
        c.check(target);
    }
}

// Unlike the optional keys, these parts have no fallback. A missing one raises with the not-found
// code and one of the wrong shape with the bad-parameter code, so callers can tell an incomplete
// dictionary from a damaged one.
TEST_F(SettingStorageTest, DecodingRefusesBrokenRequiredParts)
{
    struct Case {
        char const* what;
        std::function<void(trv::ADictionary&)> change;
        trv::TamselError code;
    };
    // A rule keeps its pick at index 1. The pick is replaced by three strings of which the first
    // is no known tag, and then rule, rules and dictionary are each written back in turn, so that
    // the change reaches the data to be decoded.
    auto badRulePick = [](trv::ADictionary& d) {
        trv::AArray rules;
        d.GetData(AQVString("SettingValidValues"), &rules);
        trv::AArray rule(static_cast<CFArrayRef>(rules.GetValue(0)));
        trv::AArray pick(3);
        pick.Append(AQVString("NotAPick").GetCFString());
        pick.Append(AQVString("x").GetCFString());
        pick.Append(AQVString("y").GetCFString());
        rule.SetValue(pick.Get(), 1);
        rules.SetValue(rule.Get(), 0);
        d.SetData(AQVString("SettingValidValues"), rules);
    };
    Case const cases[] = {
        {"no value table", [](trv::ADictionary& d) { d.RemoveItem(AQVString("SettingAllValues")); },
         trv::kTamselNotFoundError},
        {"no dependencies", [](trv::ADictionary& d) { d.RemoveItem(AQVString("SettingDependencies")); },
         trv::kTamselNotFoundError},
        {"no rules", [](trv::ADictionary& d) { d.RemoveItem(AQVString("SettingValidValues")); },
         trv::kTamselNotFoundError},
        {"no flag", [](trv::ADictionary& d) { d.RemoveItem(AQVString("SettingEnabledStateFlag")); },
         trv::kTamselNotFoundError},
        {"no max ref", [](trv::ADictionary& d) { d.RemoveItem(AQVString("SettingMaxValueRef")); },
         trv::kTamselNotFoundError},
        {"value entry not an array",
         [](trv::ADictionary& d) {
             trv::AArray values;
             values.Append(AQVString("junk").GetCFString());
             d.SetData(AQVString("SettingAllValues"), values);
         },
         trv::kTamselBadParameterError},
        {"value entry too short",
         [](trv::ADictionary& d) {
             // The entry has the right type, an array, but nothing was appended to it, so there is
             // neither a ref nor a value to read.
             trv::AArray values;
             values.Append(trv::AArray(1).Get());
             d.SetData(AQVString("SettingAllValues"), values);
         },
         trv::kTamselBadParameterError},
        {"rule pick with a wrong tag", badRulePick, trv::kTamselBadParameterError},
        {"dependency not a string",
         [](trv::ADictionary& d) {
             // A dependency is stored as a string, so an empty array in its place must be refused
             // and not skipped.
             trv::AArray dependencies;
             dependencies.Append(trv::AArray(0).Get());
             d.SetData(AQVString("SettingDependencies"), dependencies);
         },
         trv::kTamselBadParameterError},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        trv::ADictionary changed;
        changed.Create();
        changed.Merge(Encoded(m.S("Quality")), true);
        c.change(changed);
        // The exception is caught by hand because its code has to be compared, which EXPECT_THROW
        // does not offer. Without the failure added after the call, a decode that went through
        // would pass unnoticed.
        try {
            DecodeQuality(changed);
            ADD_FAILURE() << "decoded";
        } catch (trv::AQVException const& e) {
            EXPECT_EQ(e.GetCode(), c.code);
        }
    }
}

TEST(SettingStorage, SettingOutsideJobSettingsIsNotReady)
{
    Ptr<trv::ISetting> loose(trv::ISetting::Create(), false);
    // The storage is given no data, so it lacks the required keys as well. Decode still answers
    // not ready and not not-found, which shows that the setting's place in job settings is checked
    // before any key is read.
    trv::ASettingDictionaryStorage storage;
    EXPECT_THROW(storage.Encode(loose.Get()), trv::AQVNotReadyException);
    EXPECT_THROW(storage.Decode(loose.Get()), trv::AQVNotReadyException);
}

}  // namespace
