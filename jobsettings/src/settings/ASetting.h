// The setting implementation: one object showing the four setting faces.
// Private to the library; others reach it through ISetting::Create().
#ifndef JOBSETTINGS_SRC_ASETTING_H
#define JOBSETTINGS_SRC_ASETTING_H

#include <jobsettings/IJSHeuristic.h>
#include <jobsettings/IJobSettingsGateway.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/ISettingSerializerGateway.h>
#include <jobsettings/ValidValuesRule.h>
#include <trvutils/ASharedObject.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT ASetting : public ISetting,
                            public ISettingConstructor,
                            public ISettingSerializerGateway,
                            public IJobSettingsGateway {
public:
    // For some settings, the ref of a value in that setting's own table.
    using CurrentValues = std::map<ISetting*, unsigned int>;

    ASetting();
    // Copies names, values, attributes and links; re-creates heuristics by
    // name and rules over the job settings' settings; starts with no saved
    // state and no caches.
    ASetting(ASetting const& other);
    // The same copy made for `jobSettings`: its heuristics are handed those
    // job settings and its rules name the settings of the same code names
    // there (AQVNotFoundException when one is missing). The rules belong to
    // `owner`, or to the copy itself when that is null.
    ASetting(ASetting const& other, IJobSettings* jobSettings, ISetting* owner);
    // Builds a copy of the source and exchanges contents with it; when the
    // copy cannot be made the failure passes on and this setting is unchanged.
    ASetting& operator=(ASetting const& other);
    // The same with the copy made for `jobSettings`.
    void Assign(ASetting const& source, IJobSettings* jobSettings);
    ~ASetting() override;

    // ISetting
    ISettingConstructor* GetConstructor() override;
    ISettingSerializerGateway* GetSerializerGateway() override;
    IJobSettingsGateway* GetJobSettingsGateway() override;
    AQVString GetCodeName() const override { return codeName_; }
    AQVString GetUserName() const override { return userName_; }
    AQVString GetValueClassName() const override { return valueClassName_; }
    unsigned long GetWeight() const override { return weight_; }
    void SetWeight(unsigned long weight) override;
    bool GetStringAttribute(AQVString const& key, AQVString& value) const override;
    bool GetBoolAttribute(AQVString const& key, bool& value) const override;
    bool GetIntegerAttribute(AQVString const& key, unsigned long& value) const override;
    bool SetStringAttribute(AQVString const& key, AQVString const& value) override;
    bool SetBoolAttribute(AQVString const& key, bool value) override;
    bool SetIntegerAttribute(AQVString const& key, unsigned long value) override;
    bool IsEnabledStateSetting() const override { return isEnabledStateSetting_; }
    EnabledState GetEnabledState() const override;
    IJobSettings* GetJobSettings() const override { return jobSettings_; }
    ISettingValue* GetValue() override;
    void SetValue(ISettingValue* value, bool runSetValueHeuristics, bool onlyIfChanged) override;
    bool SetValueAndResolve(ISettingValue* value, IValidationObserver* observer, bool runSetValueHeuristics,
                            bool onlyIfChanged) override;
    ISettingValue* FindValueByCodeName(CFStringRef const& codeName) override;
    ISettingValue* FindValue(ISettingValueComparator const* test) override;
    ISettingValue* GetDefaultValue() override;
    ValuePick<ISettingValue*> const& GetAllValues(bool withAllValidValuesHeuristics) override;
    void GetAllValidValues(ValuePick<ISettingValue*>& out) override;
    void GetValidValues(ValuePick<ISettingValue*>& out) override;
    void GetInvalidValues(ValuePick<ISettingValue*>& out) override;
    void GetValidValuesFor(std::map<AQVString, ISettingValue*> const& otherValues,
                           ValuePick<ISettingValue*>& out) override;
    bool IsValid() override;
    bool IsValidValue(ISettingValue* value) override;
    ISettingValue* ApplyReadFromContainerHeuristics(ISettingValue* value) override;
    std::vector<ISetting*> const& GetDependencies() override;
    std::vector<ISetting*> const& GetDependents() override;
    ISetting* GetEnabledStateSetting(bool create) override;
    void FindConflicts(ISettingValue*& value, std::map<AQVString, ISettingValue*>& changes,
                       std::vector<AQVString>& heuristicNames) override;
    bool IsEqual(ISetting const* other) const override;
    bool IsNotEqual(ISetting const* other) const override { return !IsEqual(other); }

    // ISettingConstructor
    void SetCodeName(AQVString const& name) override { codeName_ = name; }
    void SetUserName(AQVString const& name) override { userName_ = name; }
    void SetValueClassName(AQVString const& name) override { valueClassName_ = name; }
    void SetIsEnabledStateSetting(bool flag) override;
    void SetImmutable(bool flag) override { immutable_ = flag; }
    void SetEnabledStateSetting(ISetting* setting) override { enabledStateLink_ = setting; }
    void AddValidValues(std::map<AQVString, ISettingValue*> const& conditions,
                        ValuePick<ISettingValue*> const& values) override;
    void SetDefaultValidValues(ValuePick<ISettingValue*> const& values) override;
    unsigned int GetMaxValueRef() const override { return maxValueRef_; }
    unsigned int GetCurrentValueRef() override;
    IJSGVHeuristic* AddGetValueHeuristic(ADictionary const& data) override;
    IJSGVVHeuristic* AddGetValidValuesHeuristic(ADictionary const& data) override;
    IJSGAVVHeuristic* AddGetAllValidValuesHeuristic(ADictionary const& data) override;
    IJSRFCHeuristic* AddReadFromContainerHeuristic(ADictionary const& data) override;
    void AddValueLike(ISettingValue* newValue, ISettingValue* likeValue, ISettingValue* alternativeValue,
                      std::vector<AQVString> const& names) override;
    void RestoreState() override { RestoreState(true); }

    // ISettingSerializerGateway
    SettingValueTable GetAllValuesMap() const override { return table_; }
    void SetAllValuesMap(SettingValueTable const& table) override;
    std::vector<ValidValuesRule> GetValidValuesRules() const override { return rules_; }
    void AddDependency(AQVString const& name) override;
    void SetValidValuesRules(std::vector<ValidValuesRule> const& rules) override { rules_ = rules; }
    ValuePick<unsigned int> GetDefaultValidValueRefs() const override { return defaultValid_; }
    void SetDefaultValidValueRefs(ValuePick<unsigned int> const& refs) override;
    void SetMaxValueRef(unsigned int ref) override { maxValueRef_ = ref; }
    std::vector<ASharedObjectPtr<IJSGVHeuristic>> const& GetGetValueHeuristics() const override { return gv_; }
    std::vector<ASharedObjectPtr<IJSGVVHeuristic>> const& GetGetValidValuesHeuristics() const override { return gvv_; }
    std::vector<ASharedObjectPtr<IJSGAVVHeuristic>> const& GetGetAllValidValuesHeuristics() const override
    {
        return gavv_;
    }
    std::vector<ASharedObjectPtr<IJSRFCHeuristic>> const& GetReadFromContainerHeuristics() const override
    {
        return rfc_;
    }

    // IJobSettingsGateway
    void SetOverrideValue(ISettingValue* value) override { override_.Reset(value, true); }
    void ClearOverrideValue() override { override_.Reset(); }
    void WriteToContainer(ISettingsContainer* container) override;
    void ReadFromContainer(ISettingsContainer* container) override;
    void SetJobSettings(IJobSettings* jobSettings) override;

    // Operations of the setting itself.
    virtual ISettingValue* ApplyGetValueHeuristics(ISettingValue* value);
    virtual void ApplyGetValidValuesHeuristics(ValuePick<ISettingValue*>& values);
    virtual void ApplyGetAllValidValuesHeuristics(ValuePick<ISettingValue*>& values);
    virtual ISetting* CreateEnabledStateSetting();
    virtual bool IsImmutable() const { return immutable_; }
    virtual void SaveState(bool recursive);
    virtual void RestoreState(bool recursive);

    // 0 for null; AQVNotFoundException when the value is not in the table.
    unsigned int FindValueRef(ISettingValue const* value) const;
    // The value's ref, entering it under a new ref when it is new; 0 for null.
    unsigned int RegisterValue(ISettingValue* value);
    // Not retained; null for 0 or an unknown ref.
    ISettingValue* FindValueByRef(unsigned int ref) const;

    // The refs of the dependencies' current values (not-applicable ones left out).
    CurrentValues GetCurrentValues();
    // The valid refs and default for a current-values map.
    ValuePick<unsigned int> ApplicablePick(CurrentValues const& current, bool withHeuristics);

    // Largest number of rule-path comparisons one exhaustive conflict pass
    // makes before it gives up with no solution.
    static std::uint64_t const kConflictSearchBudget = 4000000;

private:
    using ValueIndex = std::multimap<std::uint64_t, std::pair<ISettingValue*, unsigned int>>;

    void CheckMutable() const;
    void RebuildIndex() noexcept;
    unsigned int Lookup(ISettingValue const* value) const;  // 0 when absent
    void ClearListCaches();
    ValuePick<ISettingValue*> RefsToValues(ValuePick<unsigned int> const& refs) const;
    ValuePick<unsigned int> ValuesToRefs(ValuePick<ISettingValue*> const& values) const;
    std::vector<unsigned int> AllRefs() const;
    std::map<ISetting*, unsigned int> MinimalChanges(unsigned int target, CurrentValues const& current,
                                                     ValuePick<unsigned int> const& pick);
    template <class I>
    I* AddHeuristic(ADictionary const& data, std::vector<ASharedObjectPtr<I>>& list);
    void Exchange(ASetting& other) noexcept;

    AQVString codeName_;
    AQVString userName_;
    unsigned long weight_ = 1;
    ASharedObjectPtr<ISettingValue> current_;
    ASharedObjectPtr<ISettingValue> effective_;
    ASharedObjectPtr<ISettingValue> override_;
    unsigned int maxValueRef_ = 0;
    unsigned int savedMaxValueRef_ = 0;
    SettingValueTable table_;
    ValueIndex index_;
    SettingValueTable savedTable_;
    ValuePick<unsigned int> defaultValid_;
    ValuePick<unsigned int> savedDefaultValid_;
    std::vector<ValidValuesRule> rules_;
    std::map<CurrentValues, ValuePick<unsigned int>> resolutionCache_;
    std::vector<ValidValuesRule> savedRules_;
    ValuePick<ISettingValue*> allValuesCache_;
    ValuePick<ISettingValue*> allValidValuesCache_;
    IJobSettings* jobSettings_ = nullptr;
    bool isEnabledStateSetting_ = false;
    ISetting* enabledStateLink_ = nullptr;
    std::vector<ASharedObjectPtr<IJSGVHeuristic>> gv_;
    std::vector<ASharedObjectPtr<IJSGVVHeuristic>> gvv_;
    std::vector<ASharedObjectPtr<IJSGAVVHeuristic>> gavv_;
    std::vector<ASharedObjectPtr<IJSRFCHeuristic>> rfc_;
    bool usedByApplication_ = false;
    bool immutable_ = false;
    bool dependenciesCached_ = false;
    bool applyingGetValueHeuristics_ = false;  // only while they run
    std::vector<ISetting*> dependencies_;
    bool dependentsCached_ = false;
    std::vector<ISetting*> dependents_;
    AQVString valueClassName_;
    std::uint32_t type_ = 0;
    std::uint32_t uiType_ = 0;
    std::uint32_t containerAccess_ = 3;
    unsigned long containerWeight_ = 20;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
