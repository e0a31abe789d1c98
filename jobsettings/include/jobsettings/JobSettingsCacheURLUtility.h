// JobSettingsCacheURLUtility: where a model's job-settings cache file lives in
// the driver bundle ("XMLData/Settings/<model>.jtz" under its resources).
#ifndef JOBSETTINGS_JOBSETTINGSCACHEURLUTILITY_H
#define JOBSETTINGS_JOBSETTINGSCACHEURLUTILITY_H

#include <trvutils/AQVString.h>
#include <trvutils/AUrl.h>
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ABundle;

class TRV_EXPORT JobSettingsCacheURLUtility {
public:
    // The empty URL for a bundle without an underlying bundle object.
    static AUrl GetURLWithModelName(AQVString const& model, ABundle const& bundle);
    // `path` is relative to the "XMLData" folder and may contain "/".
    static AUrl GetURLFromPath(AQVString const& path, ABundle const& bundle);
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
