// Settings and job settings that answer every call neutrally, for fakes
// that only override what their test needs.
#ifndef JOBSETTINGS_TESTS_SETTINGSTUBS_H
#define JOBSETTINGS_TESTS_SETTINGSTUBS_H

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>

#include <map>
#include <vector>

namespace test_support {

namespace trv = com_trv_cups_disc_printer_util_1_0_0;

// Fills in the wide setting and job settings interfaces with answers that do nothing, so a fake
// needs only a few overrides. Lookups of objects give null and changes are dropped, while validity
// checks answer true so that callers carry on. StubSetting leaves reference counting, the code
// name, the current value, the value list and the dependencies to its subclasses. NamedStubSetting
// supplies these with fixed answers and a dependency list that the test fills in directly.
class StubSetting : public trv::ISetting {
public:
    trv::ISettingConstructor* GetConstructor() override { return nullptr; }
    trv::ISettingSerializerGateway* GetSerializerGateway() override { return nullptr; }
    trv::IJobSettingsGateway* GetJobSettingsGateway() override { return nullptr; }
    trv::AQVString GetUserName() const override { return {}; }
    // Stays 1 whatever SetWeight is given, because that call keeps nothing.
    unsigned long GetWeight() const override { return 1; }
    void SetWeight(unsigned long) override {}
    // The attribute counts as absent and the output is not written, so the caller keeps whatever
    // it held before. The bool and integer forms work the same way.
    bool GetStringAttribute(trv::AQVString const&, trv::AQVString&) const override { return false; }
    bool GetBoolAttribute(trv::AQVString const&, bool&) const override { return false; }
    bool GetIntegerAttribute(trv::AQVString const&, unsigned long&) const override { return false; }
    // Answers true without storing anything, so a GetStringAttribute afterwards still returns
    // false.
    bool SetStringAttribute(trv::AQVString const&, trv::AQVString const&) override { return true; }
    bool SetBoolAttribute(trv::AQVString const&, bool) override { return false; }
    bool SetIntegerAttribute(trv::AQVString const&, unsigned long) override { return false; }
    bool IsEnabledStateSetting() const override { return false; }
    trv::EnabledState GetEnabledState() const override { return trv::kMutableEnabled; }
    void SetValue(trv::ISettingValue*, bool, bool) override {}
    // Returns false without calling the observer, so a test that waits for ApproveChanges needs
    // its own override.
    bool SetValueAndResolve(trv::ISettingValue*, trv::IValidationObserver*, bool, bool) override { return false; }
    trv::ISettingValue* FindValue(trv::ISettingValueComparator const*) override { return nullptr; }
    trv::ISettingValue* GetDefaultValue() override { return nullptr; }
    // The caller's list is left as it was passed and is not emptied; entries from an earlier call
    // would remain. GetValidValues, GetInvalidValues and GetValidValuesFor do the same.
    void GetAllValidValues(trv::ValuePick<trv::ISettingValue*>&) override {}
    void GetValidValues(trv::ValuePick<trv::ISettingValue*>&) override {}
    void GetInvalidValues(trv::ValuePick<trv::ISettingValue*>&) override {}
    void GetValidValuesFor(std::map<trv::AQVString, trv::ISettingValue*> const&,
                           trv::ValuePick<trv::ISettingValue*>&) override
    {
    }
    bool IsValid() override { return true; }
    // True for null as well, so this answer says nothing about whether there is a value.
    bool IsValidValue(trv::ISettingValue*) override { return true; }
    // Gives null and not the value passed in, so a fake whose value should pass through has to
    // override this.
    trv::ISettingValue* ApplyReadFromContainerHeuristics(trv::ISettingValue*) override { return nullptr; }
    std::vector<trv::ISetting*> const& GetDependents() override { return none_; }
    trv::ISetting* GetEnabledStateSetting(bool) override { return nullptr; }
    // None of the three outputs is touched, so a caller that starts with null and empty containers
    // sees no conflict.
    void FindConflicts(trv::ISettingValue*&, std::map<trv::AQVString, trv::ISettingValue*>&,
                       std::vector<trv::AQVString>&) override
    {
    }
    // Compares identity, not content: two fakes with the same code name are unequal, and so is
    // null.
    bool IsEqual(trv::ISetting const* other) const override { return other == this; }
    bool IsNotEqual(trv::ISetting const* other) const override { return other != this; }

private:
    // GetDependents returns a reference, so the empty list has to live as long as the object; a
    // local one would be gone on return.
    std::vector<trv::ISetting*> none_;
};

// A setting of integer values with a code name, no values of its own and
// the dependencies its user lists; counts are not kept.
class NamedStubSetting : public StubSetting {
public:
    explicit NamedStubSetting(char const* name, trv::IJobSettings* jobSettings = nullptr)
        : name_(name), jobSettings_(jobSettings)
    {
    }
    // The constant counts never reach 0 and delete nothing, so the object can live on the stack
    // however often it is retained and released.
    long Retain() override { return 1; }
    long Release() override { return 1; }
    trv::AQVString GetCodeName() const override { return name_; }
    trv::AQVString GetValueClassName() const override { return trv::AQVString("AIntegerValue"); }
    trv::IJobSettings* GetJobSettings() const override { return jobSettings_; }
    trv::ISettingValue* GetValue() override { return nullptr; }
    trv::ISettingValue* FindValueByCodeName(CFStringRef const&) override { return nullptr; }
    trv::ValuePick<trv::ISettingValue*> const& GetAllValues(bool) override { return values_; }
    // Returns the public list itself, so a dependency added by the test later is seen through a
    // reference obtained earlier.
    std::vector<trv::ISetting*> const& GetDependencies() override { return dependencies; }

    // Plain pointers that are neither retained nor released; the listed settings must outlive
    // their use here.
    std::vector<trv::ISetting*> dependencies;

private:
    trv::AQVString name_;
    trv::IJobSettings* jobSettings_;
    // Stays empty; it exists so that GetAllValues has an object to refer to.
    trv::ValuePick<trv::ISettingValue*> values_;
};

// Job settings that hold no settings: lookups give null, Load and Save report false, and IsMutable
// stays false even after SetMutable.
class StubJobSettings : public trv::IJobSettings {
public:
    trv::IGraphConstructor* GetGraphConstructor() override { return nullptr; }
    trv::ISettingsGateway* GetSettingsGateway() override { return nullptr; }
    bool Load(trv::AUrl const&) override { return false; }
    bool Save(trv::AUrl const&) override { return false; }
    trv::ISettingsEnumerator* CreateSettingsEnumerator() override { return nullptr; }
    trv::ISettingValue* GetSettingValue(trv::AQVString const&) noexcept override { return nullptr; }
    bool MakeValid(bool, bool, trv::IValidationObserver*) override { return false; }
    void ResetUnusedSettings() override {}
    void WriteToContainer(trv::ISettingsContainer*, trv::SettingChanges const*, trv::ISettingsSelector const*) override
    {
    }
    void ReadFromContainer(trv::ISettingsContainer*, trv::ISettingsSelector const*) override {}
    trv::ISetValueHeuristicsEnumerator* CreateSetValueHeuristicsEnumerator() override { return nullptr; }
    bool IsMutable() const override { return false; }
    void SetMutable() override {}
    void SetImmutable() override {}
    // The pointer is ignored and no reference is taken over, so the caller still owns the setting.
    void AddSetting(trv::ISetting*) override {}
    void AddDependency(trv::AQVString const&, trv::AQVString const&) override {}
    trv::IJSSVHeuristic* AddSetValueHeuristic(trv::ADictionary const&, trv::AQVString const&) override
    {
        return nullptr;
    }
    trv::IJSSVHeuristic* AddSetValueHeuristic(trv::AQVString const&, trv::AQVString const&,
                                              trv::AQVString const&) override
    {
        return nullptr;
    }
    void RunAllSetValueHeuristics() override {}
    // Empties the output instead of leaving it alone, so a vector reused between calls does not
    // keep old entries.
    void GetDependencies(trv::ISetting*, std::vector<trv::ISetting*>& out) override { out.clear(); }
    void GetDependents(trv::ISetting*, std::vector<trv::ISetting*>& out) override { out.clear(); }
    void SetObserver(trv::IValidationObserver*) override {}
    trv::IValidationObserver* GetObserver() const override { return nullptr; }
    void RunSetValueHeuristics(trv::AQVString const&, trv::ISettingValue const*, trv::ISettingValue const*) override {}
    bool ResolveChanges(trv::SettingChanges& changes, int) override
    {
        // The caller's changes are emptied along with the false answer: a map that held Media with
        // Photo comes back with no entries, leaving nothing to apply.
        changes.clear();
        return false;
    }
    void ApplyChanges(trv::SettingChanges const&, bool, int) override {}
    bool IsValid() override { return true; }
};

}  // namespace test_support

#endif
