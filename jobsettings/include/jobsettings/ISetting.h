// A setting as the setting values, value factory and value reference maps
// use it: its names, its values and the settings it depends on.
#ifndef JOBSETTINGS_ISETTING_H
#define JOBSETTINGS_ISETTING_H

#include <jobsettings/ValuePick.h>
#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class IJobSettings;
class ISettingValue;

class TRV_EXPORT ISetting {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;

    virtual AQVString GetCodeName() const = 0;
    virtual AQVString GetValueClassName() const = 0;
    // Not retained; null before the setting joins job settings.
    virtual IJobSettings* GetJobSettings() const = 0;
    // The effective value, not retained.
    virtual ISettingValue* GetValue() = 0;
    virtual ISettingValue* FindValueByCodeName(CFStringRef const& codeName) = 0;
    virtual ValuePick<ISettingValue*> const& GetAllValues(bool withAllValidValuesHeuristics) = 0;
    virtual std::vector<ISetting*> const& GetDependencies() = 0;

    virtual ~ISetting();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
