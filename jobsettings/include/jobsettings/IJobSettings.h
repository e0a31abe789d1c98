// The job settings as the setting values and value reference maps use them:
// the settings of one job, found by code name.
#ifndef JOBSETTINGS_IJOBSETTINGS_H
#define JOBSETTINGS_IJOBSETTINGS_H

#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ISetting;

class TRV_EXPORT IJobSettings {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;

    // The setting of that name, or null.
    virtual ISetting* SettingFromCodeName(AQVString const& codeName) noexcept = 0;

    virtual ~IJobSettings();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
