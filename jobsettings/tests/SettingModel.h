// Job settings built in code for the engine's tests: string-valued settings
// found by code name, values made once per code name, rules given as
// conditions over other settings, and a settings container over a map.
#ifndef JOBSETTINGS_TESTS_SETTINGMODEL_H
#define JOBSETTINGS_TESTS_SETTINGMODEL_H

#include <jobsettings/IGraphConstructor.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/IJobSettingsGateway.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ISettingsContainer.h>
#include <jobsettings/IValidationObserver.h>
#include <jobsettings/SettingValueFactory.h>
#include <testsupport/QVText.h>
#include <trvutils/ADictionary.h>
#include <trvutils/ASharedObject.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

namespace trv = com_trv_cups_disc_printer_util_1_0_0;

// Drives a real IJobSettings through its constructor interfaces, so tests can describe a model
// with plain strings. Add creates settings, Rule attaches conditional valid values, and Set and
// Get write and read the current value. All of these turn names into values through V, whose map
// gives one object per name, so values can be matched by pointer. The observer and the container
// are handed to the engine from outside: one records the questions and changes it is told of, the
// other serves values and captures what is written.
template <class T>
using Ptr = ASharedObjectPtr<T>;

using testsupport::Text;

// Code names of values, blank-separated ("" for none).
inline std::string Names(std::vector<trv::ISettingValue*> const& values)
{
    std::string names;
    for (trv::ISettingValue* value : values) {
        if (!names.empty()) {
            names += ' ';
        }
        // A null entry stays visible: A4, null and CD12 give "A4 (null) CD12".
        names += value != nullptr ? Text(value->GetCodeName()) : "(null)";
    }
    return names;
}

// Null becomes "", so a missing value can be compared as text without a check first.
inline std::string Name(trv::ISettingValue const* value)
{
    return value != nullptr ? Text(value->GetCodeName()) : "";
}

class Model {
public:
    Model() : jobSettings_(trv::IJobSettings::Create(), false) {}

    trv::IJobSettings* Job() const { return jobSettings_.Get(); }

    // The value of that code name; the same object for every call.
    trv::ISettingValue* V(std::string const& name)
    {
        auto found = values_.find(name);
        if (found != values_.end()) {
            return found->second.Get();
        }
        // The name serves as both code name and string content, so a test needs only one word for
        // a value.
        trv::ADictionary attributes;
        attributes.SetData(trv::AQVString("CodeName"), trv::AQVString(name.c_str()));
        attributes.SetData(trv::AQVString("StrValue"), trv::AQVString(name.c_str()));
        Ptr<trv::ISettingValue> value(
            trv::SettingValueFactory::CreateWithAttributes(trv::AQVString("AStringValue"), attributes), false);
        // The raw pointer is taken before the move, because value no longer holds the object after
        // emplace.
        trv::ISettingValue* raw = value.Get();
        values_.emplace(name, std::move(value));
        return raw;
    }

    // The order of names is kept. The pick goes through V as well, so with names A4 and CD12 and
    // pick CD12, the pick is the same pointer as the second entry. An empty pick gives null, and a
    // pick outside the list is accepted.
    trv::ValuePick<trv::ISettingValue*> Pick(std::vector<std::string> const& names, std::string const& pick)
    {
        trv::ValuePick<trv::ISettingValue*> values;
        for (auto const& name : names) {
            values.values.push_back(V(name));
        }
        values.pick = pick.empty() ? nullptr : V(pick);
        return values;
    }

    // A setting with default valid values whose current value is their default.
    trv::ISetting* Add(std::string const& code, std::vector<std::string> const& values, std::string const& def)
    {
        trv::ISetting* setting = trv::ISetting::Create();
        Ptr<trv::ISettingConstructor> constructor(setting->GetConstructor(), false);
        // The code name is set before the setting joins the graph, since S later looks it up by
        // that name.
        constructor->SetCodeName(trv::AQVString(code.c_str()));
        constructor->SetUserName(trv::AQVString((code + " name").c_str()));
        // Matches the class that V uses for the values it makes.
        constructor->SetValueClassName(trv::AQVString("AStringValue"));
        Ptr<trv::IGraphConstructor> graph(jobSettings_->GetGraphConstructor(), false);
        try {
            graph->AddSetting(setting);  // takes over the reference
        } catch (...) {
            // If AddSetting throws, the reference from Create has not been handed over, so it is
            // released here before the exception goes on.
            setting->Release();
            throw;
        }
        // With no values, the setting gets neither valid values nor a current value, and def is
        // ignored. Otherwise Pick and V resolve def to one object, so the default and the current
        // value are the same pointer.
        if (!values.empty()) {
            constructor->SetDefaultValidValues(Pick(values, def));
            setting->SetValue(V(def), false, false);
        }
        return setting;
    }

    // Asks the job settings each time instead of remembering pointers, so it also reaches settings
    // added without Add. Rule, Set, Get and SetState use the result unchecked, so the code name
    // must already exist there.
    trv::ISetting* S(std::string const& code)
    {
        return jobSettings_->SettingFromCodeName(trv::AQVString(code.c_str()));
    }

    // Valid values of `code` while the named settings hold the given values.
    void Rule(std::string const& code, std::map<std::string, std::string> const& conditions,
              std::vector<std::string> const& values, std::string const& def)
    {
        // All conditions go into one map and so form one rule: Media at Photo with PaperSize at A4
        // is a single entry with two conditions, not two rules.
        std::map<trv::AQVString, trv::ISettingValue*> when;
        for (auto const& [name, value] : conditions) {
            when.emplace(trv::AQVString(name.c_str()), V(value));
        }
        Ptr<trv::ISettingConstructor> constructor(S(code)->GetConstructor(), false);
        constructor->AddValidValues(when, Pick(values, def));
    }

    // V makes a value for whatever name it gets, so a name outside the setting's valid values
    // still reaches SetValue.
    void Set(std::string const& code, std::string const& value) { S(code)->SetValue(V(value), false, false); }
    std::string Get(std::string const& code) { return Name(S(code)->GetValue()); }

    // Gives a setting an enabled-state companion fixed at `state`.
    trv::ISetting* SetState(std::string const& code, trv::EnabledState state)
    {
        trv::ISetting* companion = S(code)->GetEnabledStateSetting(true);
        Ptr<trv::ISettingValue> value(trv::SettingValueFactory::CreateEnabledStateValue(state), false);
        Ptr<trv::ISettingValue> enabled(trv::SettingValueFactory::CreateEnabledStateValue(trv::kMutableEnabled), false);
        Ptr<trv::ISettingConstructor> constructor(companion->GetConstructor(), false);
        trv::ValuePick<trv::ISettingValue*> pick;
        // The wanted state is the pick and the current value, with the enabled state listed beside
        // it as an alternative. If state is itself kMutableEnabled, the list has two entries of
        // that state.
        pick.values = {enabled.Get(), value.Get()};
        pick.pick = value.Get();
        constructor->SetDefaultValidValues(pick);
        companion->SetValue(value.Get(), false, false);
        return companion;
    }

private:
    Ptr<trv::IJobSettings> jobSettings_;
    // Holds the references behind the raw pointers V returns. Entries are not removed, so those
    // pointers stay good for the life of the Model.
    std::map<std::string, Ptr<trv::ISettingValue>> values_;
};

// Answers ApproveChanges as told and records what it saw.
class RecordingObserver : public trv::IValidationObserver {
public:
    explicit RecordingObserver(bool approve, trv::ISetting* watched = nullptr) : approve_(approve), watched_(watched) {}

    bool ApproveChanges(bool found, trv::IJobSettings*, trv::SettingChanges const& changes) override
    {
        ++asked;
        lastFound = found;
        // Only the latest question's changes are kept, while asked counts them all. A change to a
        // null value is recorded as "".
        lastChanges.clear();
        for (auto const& [name, value] : changes) {
            lastChanges[Text(name)] = Name(value);
        }
        if (watched_ != nullptr) {
            // Read during the callback, because the weight may be different by the time the test
            // looks.
            weightWhileAsked = watched_->GetWeight();
        }
        return approve_;
    }
    void SettingWillChange(trv::ISetting* setting) override
    {
        // Both kinds of notice go into one list, so a test can check their order, such as "will
        // Media" before "did Media".
        changed.push_back("will " + Text(setting->GetCodeName()));
    }
    void SettingDidChange(trv::ISetting* setting) override { changed.push_back("did " + Text(setting->GetCodeName())); }

    int asked = 0;
    bool lastFound = false;
    std::map<std::string, std::string> lastChanges;
    std::vector<std::string> changed;
    unsigned long weightWhileAsked = 0;

private:
    bool approve_;
    trv::ISetting* watched_;
};

// A settings container over a map from setting code name to value.
class MapContainer : public trv::ISettingsContainer {
public:
    // Access by plain key finds and stores nothing; only the calls that take a setting use the
    // maps.
    bool Contains(CFStringRef) const override { return false; }
    CFTypeRef GetValue(CFStringRef) const override { return nullptr; }
    bool SetValue(CFStringRef, CFTypeRef) override { return false; }
    bool RemoveValue(CFStringRef) override { return false; }
    // Tests for the key alone, so an entry with a null value counts as contained although
    // GetSettingValue returns null for it.
    bool ContainsSetting(trv::ISetting const& setting) const override
    {
        return values.count(Text(setting.GetCodeName())) != 0;
    }
    trv::ISettingValue* GetSettingValue(trv::ISetting const& setting) const override
    {
        auto found = values.find(Text(setting.GetCodeName()));
        if (found == values.end() || found->second == nullptr) {
            return nullptr;
        }
        // The caller gets a reference of its own to release; the map's pointer is left as it was.
        found->second->Retain();
        return found->second;
    }
    // Writes go to written and not to values, so a later read does not see them and a test can
    // compare input and output separately.
    bool SetSettingValue(trv::ISetting const& setting, trv::ISettingValue const* value) override
    {
        written[Text(setting.GetCodeName())] = Name(value);
        return true;
    }
    // The counts are constant and nothing is deleted, so the container's lifetime is up to whoever
    // declares it.
    long Retain() override { return 1; }
    long Release() override { return 1; }

    std::map<std::string, trv::ISettingValue*> values;
    std::map<std::string, std::string> written;
};

}  // namespace test_support

#endif
