// The raster page's setup for the job's model and settings.
#ifndef RASTERJOB_RASTERJOBSETUP_H
#define RASTERJOB_RASTERJOBSETUP_H

#include <frontend/ARasterPage.h>

#include <cstdint>

class IJobSettingsServer;
class IPrinterInformation;

ARasterPageSetup RasterJobPageSetup(IPrinterInformation& info, IJobSettingsServer& settings, std::int64_t jobId);

#endif
