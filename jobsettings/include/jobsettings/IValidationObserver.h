// Told about a resolution of job settings: approves the change set before it
// is applied and hears of each setting's change around it.
#ifndef JOBSETTINGS_IVALIDATIONOBSERVER_H
#define JOBSETTINGS_IVALIDATIONOBSERVER_H

#include <jobsettings/SettingChanges.h>
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class IJobSettings;
class ISetting;

class TRV_EXPORT IValidationObserver {
public:
    // Asked once before a found change set is applied (false refuses it);
    // when nothing was found, only told.
    virtual bool ApproveChanges(bool found, IJobSettings* jobSettings, SettingChanges const& changes) = 0;
    virtual void SettingWillChange(ISetting* setting) = 0;
    virtual void SettingDidChange(ISetting* setting) = 0;

    virtual ~IValidationObserver();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
