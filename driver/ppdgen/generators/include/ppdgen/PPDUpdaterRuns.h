// The runs of every updater a model's description names, as the auto-setup
// of an installed queue and the raster filter's driver defaults make them.
#ifndef PPDGEN_PPDUPDATERRUNS_H
#define PPDGEN_PPDUPDATERRUNS_H

#include <ppdgen/IPPDUpdater.h>

struct ppd_file_s;

namespace PPDGeneration {

// Each updater in turn: from the installed PPD when one is given, else from
// the printer at the device URI. False without an input, and when any
// updater answers false (the later ones still run). Creation errors pass.
bool RunUpdatersIntoDocumentFrom(IPPDPrinterInfo* printerInfo, IPPD* document, PPDView const* installed,
                                 AQVString const& deviceURI);
// The same with an installed PPD libcups read (driver_ppdgen, which links
// libcups).
bool RunUpdatersIntoDocument(IPPDPrinterInfo* printerInfo, IPPD* document, ppd_file_s* installed,
                             AQVString const& deviceURI);

// Each updater's defaults form into the map; every error of an update is
// ignored, as a job goes on without the printer's values; creation errors
// pass.
void RunUpdatersIntoDefaults(IPPDPrinterInfo* printerInfo, AQVString const& deviceURI, DriverDefaults& defaults);

}  // namespace PPDGeneration

#endif
