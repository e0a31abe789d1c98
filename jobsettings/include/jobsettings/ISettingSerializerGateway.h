// Raw access to a setting's tables for the setting storage.
#ifndef JOBSETTINGS_ISETTINGSERIALIZERGATEWAY_H
#define JOBSETTINGS_ISETTINGSERIALIZERGATEWAY_H

#include <jobsettings/IJSHeuristic.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ValidValuesRule.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/TRVExport.h>

#include <map>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

using SettingValueTable = std::map<unsigned int, ASharedObjectPtr<ISettingValue>>;

class TRV_EXPORT ISettingSerializerGateway {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;

    // The map is a copy, so inserting or erasing entries changes the setting only once it is
    // passed to SetAllValuesMap.
    virtual SettingValueTable GetAllValuesMap() const = 0;
    virtual void SetAllValuesMap(SettingValueTable const& table) = 0;
    virtual std::vector<ValidValuesRule> GetValidValuesRules() const = 0;
    // The dependency edge from the setting called `name` to this one.
    virtual void AddDependency(AQVString const& name) = 0;
    virtual void SetValidValuesRules(std::vector<ValidValuesRule> const& rules) = 0;
    // What is valid when no rule holds, given as refs, the key type of SettingValueTable, rather
    // than as value pointers.
    virtual ValuePick<unsigned int> GetDefaultValidValueRefs() const = 0;
    virtual void SetDefaultValidValueRefs(ValuePick<unsigned int> const& refs) = 0;
    virtual void SetMaxValueRef(unsigned int ref) = 0;
    // This list and the three below are returned by reference, so copy one before adding
    // heuristics while walking it: an append may reallocate the vector and invalidate iterators.
    // They have no setter here; ISettingConstructor appends to them from each heuristic's
    // dictionary.
    virtual std::vector<ASharedObjectPtr<IJSGVHeuristic>> const& GetGetValueHeuristics() const = 0;
    virtual std::vector<ASharedObjectPtr<IJSGVVHeuristic>> const& GetGetValidValuesHeuristics() const = 0;
    virtual std::vector<ASharedObjectPtr<IJSGAVVHeuristic>> const& GetGetAllValidValuesHeuristics() const = 0;
    virtual std::vector<ASharedObjectPtr<IJSRFCHeuristic>> const& GetReadFromContainerHeuristics() const = 0;

    virtual ~ISettingSerializerGateway();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
