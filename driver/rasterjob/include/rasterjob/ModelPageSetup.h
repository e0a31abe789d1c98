// The raster page's setup for a job of a model: resolutions, formats, band
// values, paper and margins from printer information and the job settings,
// as the raster filter job hands them to the page.
#ifndef RASTERJOB_MODELPAGESETUP_H
#define RASTERJOB_MODELPAGESETUP_H

#include <raster/ARasterPage.h>
#include <raster/IRasterFormat.h>

#include <trvutils/ASharedObject.h>

class IJobSettingsServer;
class IPrinterInformation;

// `deviceFormat` receives the renderer's format for the job, which the
// setup borrows: keep it until the page is set up.
ARasterPageSetup ModelPageSetup(IPrinterInformation& info, IJobSettingsServer& settings,
                                ASharedObjectPtr<IRasterFormat>& deviceFormat);

#endif
