// The raster job's settings check: the job's options and the queue's PPD
// read into the job settings, the paper size checked against the model, and
// a custom paper's rectangles rewritten with the model's margins.
#ifndef RASTERJOB_JOBSETTINGSCHECK_H
#define RASTERJOB_JOBSETTINGSCHECK_H

#include <trvutils/AQVString.h>

#include <cstdint>

class ACupsOptions;
class PPDView;
class IPrinterInformation;
namespace com_trv_cups_disc_printer_util_1_0_0 {
class IJobSettings;
class ISettingsContainer;
}  // namespace com_trv_cups_disc_printer_util_1_0_0

// What the job reads its settings from (a new reference): the job options'
// container first, the queue PPD's (`ppd`, may be null) second, each when
// it can be made; null when neither can. The debug dumps ("QVPrintToDisk",
// "QVDumpRawImage") are never taken from job options.
com_trv_cups_disc_printer_util_1_0_0::ISettingsContainer* BuildSettingsContainer(ACupsOptions const& options,
                                                                                 PPDView const* ppd);

// Marks the settings as the application's and reads the container into them.
void ApplyApplicationSettings(com_trv_cups_disc_printer_util_1_0_0::IJobSettings& settings,
                              com_trv_cups_disc_printer_util_1_0_0::ISettingsContainer& container);

// The paper size against the model: the internal error to report
// (kNoQVInternalError, kCustomMediaSizeNotSupportedError or
// kBadCustomMediaSizeError). A size the settings found invalid falls back to
// the physical size's default.
std::int32_t CheckPaperSize(com_trv_cups_disc_printer_util_1_0_0::IJobSettings& settings,
                            IPrinterInformation& information);

// For a custom paper: the page rectangle moved to the origin and the paper
// around it by the model's margins for the paper source, made the current
// value of the paper settings; the document name becomes `title`. Whether
// the settings changed (nothing changes on any failure).
bool RewriteCustomPaperRects(com_trv_cups_disc_printer_util_1_0_0::IJobSettings& settings,
                             IPrinterInformation& information, trvutils::AQVString const& title);

// Makes the value of a boolean setting current; false when the setting or
// value is missing.
bool SelectBooleanValue(com_trv_cups_disc_printer_util_1_0_0::IJobSettings& settings, char const* name, bool value);

#endif
