// One named choice of a print job: its values, current value, valid values
// under its rules, enabled-state companion and container attributes.
#ifndef JOBSETTINGS_ISETTING_H
#define JOBSETTINGS_ISETTING_H

#include <jobsettings/EnabledState.h>
#include <jobsettings/ValuePick.h>
#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <map>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class IJobSettings;
class IJobSettingsGateway;
class ISettingConstructor;
class ISettingSerializerGateway;
class ISettingValue;
class ISettingValueComparator;
class IValidationObserver;

class TRV_EXPORT ISetting {
public:
    // A new empty setting the caller owns, or null.
    static ISetting* Create() noexcept;

    virtual long Retain() = 0;
    virtual long Release() = 0;

    // Each retains the object for the caller.
    virtual ISettingConstructor* GetConstructor() = 0;
    virtual ISettingSerializerGateway* GetSerializerGateway() = 0;
    virtual IJobSettingsGateway* GetJobSettingsGateway() = 0;

    virtual AQVString GetCodeName() const = 0;
    virtual AQVString GetUserName() const = 0;
    virtual AQVString GetValueClassName() const = 0;
    virtual unsigned long GetWeight() const = 0;
    // Ignored by an enabled-state setting (weight 0).
    virtual void SetWeight(unsigned long weight) = 0;
    virtual bool GetStringAttribute(AQVString const& key, AQVString& value) const = 0;
    virtual bool GetBoolAttribute(AQVString const& key, bool& value) const = 0;
    virtual bool GetIntegerAttribute(AQVString const& key, unsigned long& value) const = 0;
    virtual bool SetStringAttribute(AQVString const& key, AQVString const& value) = 0;
    virtual bool SetBoolAttribute(AQVString const& key, bool value) = 0;
    virtual bool SetIntegerAttribute(AQVString const& key, unsigned long value) = 0;
    virtual bool IsEnabledStateSetting() const = 0;
    virtual EnabledState GetEnabledState() const = 0;
    // Not retained; null before the setting joins job settings.
    virtual IJobSettings* GetJobSettings() const = 0;
    // The effective value, not retained.
    virtual ISettingValue* GetValue() = 0;
    virtual void SetValue(ISettingValue* value, bool runSetValueHeuristics, bool onlyIfChanged) = 0;
    // Sets the value and makes the job settings valid; on failure the former
    // value and weight come back and the answer is false.
    virtual bool SetValueAndResolve(ISettingValue* value, IValidationObserver* observer, bool runSetValueHeuristics,
                                    bool onlyIfChanged) = 0;
    virtual ISettingValue* FindValueByCodeName(CFStringRef const& codeName) = 0;
    virtual ISettingValue* FindValue(ISettingValueComparator const* test) = 0;
    virtual ISettingValue* GetDefaultValue() = 0;
    virtual ValuePick<ISettingValue*> const& GetAllValues(bool withAllValidValuesHeuristics) = 0;
    virtual void GetAllValidValues(ValuePick<ISettingValue*>& out) = 0;
    virtual void GetValidValues(ValuePick<ISettingValue*>& out) = 0;
    virtual void GetInvalidValues(ValuePick<ISettingValue*>& out) = 0;
    virtual void GetValidValuesFor(std::map<AQVString, ISettingValue*> const& otherValues,
                                   ValuePick<ISettingValue*>& out) = 0;
    virtual bool IsValid() = 0;
    virtual bool IsValidValue(ISettingValue* value) = 0;
    // A value the caller owns one reference to, or null.
    virtual ISettingValue* ApplyReadFromContainerHeuristics(ISettingValue* value) = 0;
    virtual std::vector<ISetting*> const& GetDependencies() = 0;
    virtual std::vector<ISetting*> const& GetDependents() = 0;
    virtual ISetting* GetEnabledStateSetting(bool create) = 0;
    // What stands in the way of a value: the changes of other settings that
    // would make it valid and the heuristics that exclude it.
    virtual void FindConflicts(ISettingValue*& value, std::map<AQVString, ISettingValue*>& changes,
                               std::vector<AQVString>& heuristicNames) = 0;
    virtual bool IsEqual(ISetting const* other) const = 0;
    virtual bool IsNotEqual(ISetting const* other) const = 0;

    virtual ~ISetting();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
