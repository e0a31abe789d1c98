// The builder face of a setting: names, value lists, rules and heuristics.
#ifndef JOBSETTINGS_ISETTINGCONSTRUCTOR_H
#define JOBSETTINGS_ISETTINGCONSTRUCTOR_H

#include <jobsettings/IJSHeuristic.h>
#include <jobsettings/ValuePick.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <map>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ISetting;
class ISettingValue;

class TRV_EXPORT ISettingConstructor {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;

    virtual void SetCodeName(AQVString const& name) = 0;
    virtual void SetUserName(AQVString const& name) = 0;
    virtual void SetValueClassName(AQVString const& name) = 0;
    virtual void SetIsEnabledStateSetting(bool flag) = 0;
    virtual void SetImmutable(bool flag) = 0;
    // No reference is taken.
    virtual void SetEnabledStateSetting(ISetting* setting) = 0;
    // Values valid (with their default) when the named settings hold the
    // given values.
    virtual void AddValidValues(std::map<AQVString, ISettingValue*> const& conditions,
                                ValuePick<ISettingValue*> const& values) = 0;
    // Values valid when no rule holds.
    virtual void SetDefaultValidValues(ValuePick<ISettingValue*> const& values) = 0;
    virtual unsigned int GetMaxValueRef() const = 0;
    virtual unsigned int GetCurrentValueRef() = 0;
    // Each creates the heuristic named under "HeuristicName" and appends it
    // to its list; the result is not retained.
    virtual IJSGVHeuristic* AddGetValueHeuristic(ADictionary const& data) = 0;
    virtual IJSGVVHeuristic* AddGetValidValuesHeuristic(ADictionary const& data) = 0;
    virtual IJSGAVVHeuristic* AddGetAllValidValuesHeuristic(ADictionary const& data) = 0;
    virtual IJSRFCHeuristic* AddReadFromContainerHeuristic(ADictionary const& data) = 0;
    // Makes `newValue` valid wherever `likeValue` is; dependents named in
    // `names` follow `likeValue`, the others `alternativeValue`.
    virtual void AddValueLike(ISettingValue* newValue, ISettingValue* likeValue, ISettingValue* alternativeValue,
                              std::vector<AQVString> const& names) = 0;
    virtual void RestoreState() = 0;

    virtual ~ISettingConstructor();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
