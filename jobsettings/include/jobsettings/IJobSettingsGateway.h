// What only the owning job settings do to a setting: tentative values during
// a resolution, container reads and writes, and the back link.
#ifndef JOBSETTINGS_IJOBSETTINGSGATEWAY_H
#define JOBSETTINGS_IJOBSETTINGSGATEWAY_H

#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class IJobSettings;
class ISettingValue;
class ISettingsContainer;

class TRV_EXPORT IJobSettingsGateway {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;

    virtual void SetOverrideValue(ISettingValue* value) = 0;
    virtual void ClearOverrideValue() = 0;
    virtual void WriteToContainer(ISettingsContainer* container) = 0;
    virtual void ReadFromContainer(ISettingsContainer* container) = 0;
    virtual void SetJobSettings(IJobSettings* jobSettings) = 0;

    virtual ~IJobSettingsGateway();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
