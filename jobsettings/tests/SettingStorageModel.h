// A rich model for the storage tests: settings with values, rules over
// dependencies, enabled-state companions, attributes and heuristics of every
// kind, and the helpers to compare stored forms.
#ifndef JOBSETTINGS_TESTS_SETTINGSTORAGEMODEL_H
#define JOBSETTINGS_TESTS_SETTINGSTORAGEMODEL_H

#include "SettingModel.h"

#include "heuristics/AJSBaseHeuristic.h"
#include <jobsettings/ASettingDictionaryStorage.h>
#include <jobsettings/IGraphConstructor.h>
#include <jobsettings/SettingsEnumerators.h>

namespace test_support {

// Sets up job settings that exercise each heuristic kind defined here along with rules,
// dependencies and attributes, and offers helpers that turn settings into comparable data. The
// heuristic classes do nothing when run; they exist so that registered names can be attached.
// BuildRichModel registers those names first, then adds settings, dependencies and rules, and
// attaches the heuristics last. Encoded and CodeNames give the dictionary of one setting and the
// order of all settings, and AddEmpty makes a bare setting to start from.
class StoreGVHeuristic : public trv::AJSGetValueHeuristic {
public:
    // Leaves the value as it came, so attaching the heuristic does not change what the setting
    // reports.
    void GetValue(Ptr<trv::ISettingValue>&) override {}
};
class StoreGVVHeuristic : public trv::AJSGetValidValuesHeuristic {
public:
    void GetValidValues(trv::ValuePick<trv::ISettingValue*>&) override {}
};
class StoreGAVVHeuristic : public trv::AJSGetAllValidValuesHeuristic {
public:
    void GetAllValidValues(trv::ValuePick<trv::ISettingValue*>&) override {}
};
class StoreRFCHeuristic : public trv::AJSReadFromContainerHeuristic {
public:
    void ReadFromContainer(Ptr<trv::ISettingValue>&) override {}
};
class StoreSVHeuristic : public trv::AJSSetValueHeuristic {
public:
    void SetValue(trv::ISettingValue const*, trv::ISettingValue const*) override {}
};

// The dictionary carries only the name, so a heuristic is identified by what
// RegisterStoreHeuristics registered under it.
inline trv::ADictionary HeuristicData(char const* name)
{
    trv::ADictionary data;
    data.SetData(trv::AQVString("HeuristicName"), trv::AQVString(name));
    return data;
}

inline void RegisterStoreHeuristics()
{
    // A static local is initialised once per process, and an inline function shares it between
    // source files, so repeated calls from many tests register each name a single time.
    static bool const done = [] {
        trv::HeuristicRegistry<trv::IJSGVHeuristic>::Register(
            "StoreGV", &trv::CreateHeuristic<StoreGVHeuristic, trv::IJSGVHeuristic>);
        // The same class under a second name: two entries on one setting can then be told apart,
        // and their order checked, by name alone.
        trv::HeuristicRegistry<trv::IJSGVHeuristic>::Register(
            "StoreGV2", &trv::CreateHeuristic<StoreGVHeuristic, trv::IJSGVHeuristic>);
        trv::HeuristicRegistry<trv::IJSGVVHeuristic>::Register(
            "StoreGVV", &trv::CreateHeuristic<StoreGVVHeuristic, trv::IJSGVVHeuristic>);
        trv::HeuristicRegistry<trv::IJSGAVVHeuristic>::Register(
            "StoreGAVV", &trv::CreateHeuristic<StoreGAVVHeuristic, trv::IJSGAVVHeuristic>);
        trv::HeuristicRegistry<trv::IJSRFCHeuristic>::Register(
            "StoreRFC", &trv::CreateHeuristic<StoreRFCHeuristic, trv::IJSRFCHeuristic>);
        trv::HeuristicRegistry<trv::IJSSVHeuristic>::Register(
            "StoreSV", &trv::CreateHeuristic<StoreSVHeuristic, trv::IJSSVHeuristic>);
        trv::HeuristicRegistry<trv::IJSSVHeuristic>::Register(
            "StoreSV2", &trv::CreateHeuristic<StoreSVHeuristic, trv::IJSSVHeuristic>);
        return true;
    }();
    (void)done;
}

// Media {Plain, Photo, Disc}; PaperSize depends on Media; Quality on both;
// every setting has its enabled-state companion.
inline void BuildRichModel(Model& m)
{
    RegisterStoreHeuristics();
    m.Add("Media", {"Plain", "Photo", "Disc"}, "Plain");
    m.Add("PaperSize", {"A4", "Letter", "CD12"}, "A4");
    m.Add("Quality", {"Draft", "Normal", "Best"}, "Normal");
    Ptr<trv::IGraphConstructor> graph(m.Job()->GetGraphConstructor(), false);
    // The first setting depends on the second. These three pairs cover exactly the settings that
    // the rules below use as conditions.
    graph->AddDependency(trv::AQVString("PaperSize"), trv::AQVString("Media"));
    graph->AddDependency(trv::AQVString("Quality"), trv::AQVString("Media"));
    graph->AddDependency(trv::AQVString("Quality"), trv::AQVString("PaperSize"));
    // With Media at Disc, PaperSize is left with CD12 alone. No rule names Plain, so for it only
    // the lists passed to Add are on record.
    m.Rule("PaperSize", {{"Media", "Disc"}}, {"CD12"}, "CD12");
    // Needs both conditions: Photo with A4 allows Normal and Best with Best as the pick, while
    // Photo with Letter matches no rule.
    m.Rule("Quality", {{"Media", "Photo"}, {"PaperSize", "A4"}}, {"Normal", "Best"}, "Best");
    m.Rule("Quality", {{"Media", "Disc"}, {"PaperSize", "CD12"}}, {"Best"}, "Best");
    // Moves Quality away from its default, Normal, so that a stored current value cannot be
    // mistaken for the default.
    m.Set("Quality", "Best");
    for (char const* name : {"Media", "PaperSize", "Quality"}) {
        m.S(name)->GetEnabledStateSetting(true);
    }
    trv::ISetting* quality = m.S("Quality");
    // The integer attributes get different numbers, so two that were swapped in storage would show
    // up.
    quality->SetIntegerAttribute(trv::AQVString("SettingTypeKey"), 1);
    quality->SetIntegerAttribute(trv::AQVString("SettingUITypeKey"), 2);
    quality->SetIntegerAttribute(trv::AQVString("SettingContainerAccessKey"), 7);
    quality->SetIntegerAttribute(trv::AQVString("SettingContainerWeightKey"), 42);
    quality->SetBoolAttribute(trv::AQVString("SettingUsedByApplicationKey"), true);
    Ptr<trv::ISettingConstructor> constructor(quality->GetConstructor(), false);
    // StoreGV2 goes in before StoreGV, against alphabetical order, so a stored form that sorted
    // the names would differ from one that kept the order.
    constructor->AddGetValueHeuristic(HeuristicData("StoreGV2"));
    constructor->AddGetValueHeuristic(HeuristicData("StoreGV"));
    constructor->AddGetValidValuesHeuristic(HeuristicData("StoreGVV"));
    constructor->AddGetAllValidValuesHeuristic(HeuristicData("StoreGAVV"));
    constructor->AddReadFromContainerHeuristic(HeuristicData("StoreRFC"));
    // This entry and the last one share the heuristic name and Media and differ only in the final
    // setting, so neither name nor first setting identifies an entry on its own.
    m.Job()->AddSetValueHeuristic(trv::AQVString("StoreSV2"), trv::AQVString("Media"), trv::AQVString("Quality"));
    m.Job()->AddSetValueHeuristic(trv::AQVString("StoreSV"), trv::AQVString("Quality"), trv::AQVString("Media"));
    m.Job()->AddSetValueHeuristic(trv::AQVString("StoreSV2"), trv::AQVString("Media"), trv::AQVString("PaperSize"));
}

// A fresh storage for each call, so the dictionary holds nothing from a setting encoded earlier.
inline trv::ADictionary Encoded(trv::ISetting* setting)
{
    trv::ASettingDictionaryStorage storage;
    storage.Encode(setting);
    return storage.GetDictionary();
}

// A new setting of that code name added to the job settings.
inline trv::ISetting* AddEmpty(trv::IJobSettings* job, char const* code)
{
    // Unlike Model::Add, this sets only the code name: no value class, valid values or current
    // value.
    trv::ISetting* setting = trv::ISetting::Create();
    Ptr<trv::ISettingConstructor> constructor(setting->GetConstructor(), false);
    constructor->SetCodeName(trv::AQVString(code));
    Ptr<trv::IGraphConstructor> graph(job->GetGraphConstructor(), false);
    // The job settings take over the reference, so the pointer returned below is borrowed from
    // them.
    graph->AddSetting(setting);
    return setting;
}

// The code names of the job settings' settings, in their order.
inline std::vector<std::string> CodeNames(trv::IJobSettings* job)
{
    std::vector<std::string> names;
    Ptr<trv::ISettingsEnumerator> settings(job->CreateSettingsEnumerator(), false);
    // Next returns null at the end. The names are copied as text, so the result can be compared
    // after the job settings are gone.
    while (trv::ISetting* setting = settings->Next()) {
        names.push_back(Text(setting->GetCodeName()));
    }
    return names;
}

}  // namespace test_support

#endif
