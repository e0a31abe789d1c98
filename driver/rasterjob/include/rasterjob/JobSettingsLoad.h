// The job settings of a raster job: the model's settings cache of the
// driver bundle, or, when it cannot be read, the settings built from the
// printer description.
#ifndef RASTERJOB_JOBSETTINGSLOAD_H
#define RASTERJOB_JOBSETTINGSLOAD_H

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>

class IAttributeMgr;
class IPrinterInformation;
namespace com_trv_cups_disc_printer_util_1_0_0 {
class IJobSettings;
}

// A new reference. `cachePath` is relative to the bundle's "XMLData" folder
// (the queue PPD's "TRVSettingsCache"); empty when the PPD names none.
// AQVNotReadyException "Unable to create Job Settings" when neither way
// gives settings.
com_trv_cups_disc_printer_util_1_0_0::IJobSettings* LoadJobSettings(trvutils::AQVString const& cachePath,
                                                                    trvutils::ABundle const& bundle,
                                                                    IPrinterInformation& information,
                                                                    IAttributeMgr& attributes);

#endif
