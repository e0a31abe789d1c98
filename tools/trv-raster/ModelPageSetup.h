// The raster page's setup for a job of a model: resolutions, formats, band
// values, paper and margins from printer information and the job settings,
// as the raster filter job hands them to the page.
#ifndef TRV_RASTER_MODELPAGESETUP_H
#define TRV_RASTER_MODELPAGESETUP_H

#include <frontend/ARasterPage.h>

class IJobSettingsServer;
class IPrinterInformation;

ARasterPageSetup ModelPageSetup(IPrinterInformation& info, IJobSettingsServer& settings);

#endif
