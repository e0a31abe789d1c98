// The older filter job's settings: the model's job settings from the cache,
// filled from the job ticket the job's options make, through the ticket's
// settings container, and then made valid.
#ifndef CLASSICENTRY_CLASSICJOBSETTINGS_H
#define CLASSICENTRY_CLASSICJOBSETTINGS_H

#include <legacyprinterinfo/IPrinterInformation.h>
#include <legacyutility/AJobSettings.h>
#include <ticketsettings/APDEManager.h>
#include <ticketsettings/IJobStateKeeper.h>

#include <memory>

class ACupsOptions;

namespace classic {

// The custom paper check reports through `status` (job-state codes 5 and
// 6) and does not stop the job. AQVNotFoundException "Cannot validate the
// job settings" when no valid settings can be made; what the ticket and the
// cache raise passes through.
std::unique_ptr<AJobSettings> ReadClassicJobSettings(ACupsOptions const& options, IPrinterInformation& info,
                                                     IJobStateKeeper& status, APDEManager& manager);

}  // namespace classic

#endif
