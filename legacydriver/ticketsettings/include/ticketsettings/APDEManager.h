// The print-dialog side's manager of a printer model's job settings: makes
// them from the printer description and keeps them between runs in a
// per-model cache file (the job template's XML) stamped with the version the
// settings were built for. The manager holds no data; the job settings it
// makes belong to the caller.
#ifndef TICKETSETTINGS_APDEMANAGER_H
#define TICKETSETTINGS_APDEMANAGER_H

#include <legacyprinterinfo/IPrinterInformation.h>
#include <legacyutility/AJobSettings.h>
#include <legacyutility/ATamselTicketUnique.h>
#include <legacyutility/ATamselValueTypeUnique.h>
#include <legacyutility/ClassicTypes.h>
#include <ticketsettings/IJobStateKeeper.h>

#include <jobsettings/ISettingsContainer.h>

#include <PrintCore/PMDefinitions.h>

#include <memory>
#include <string>

namespace classic {

class APDEManager {
public:
    APDEManager() = default;
    // Keeps the cache files in that folder instead of the local caches
    // folder (none when it is empty).
    explicit APDEManager(std::string cachesFolder);
    virtual ~APDEManager();

    // Fresh job settings of the model, made immutable.
    std::unique_ptr<AJobSettings> CreateJobSettings(IPrinterInformation& info);
    // From the model's cache file when it is valid for the printer
    // information's version, else rebuilt, stamped and written back (a
    // failed write is ignored).
    std::unique_ptr<AJobSettings> ReadJobSettings(IPrinterInformation* info);
    // The model's cache file in the local caches folder; empty when there is
    // no caches folder or the model name is no safe file name.
    std::string GetJobSettingsCacheURL(AQVString const& model);
    // The job settings take the file's values. A file that is missing, not
    // a regular file, owned by another user (root excepted) or writable by
    // group or others raises code -43 "Unble to read jobSettings cache.".
    void ReadJobSettingsFromURL(AJobSettings* settings, std::string const& path);
    // Writes the job template's XML to a temporary file beside the path and
    // renames it over the path, mode 0644. An existing file the reader would
    // not trust is left alone (code -43 "Unble to save jobSettings cache.").
    void WriteJobSettingsToURL(AJobSettings const* settings, std::string const& path, PMTemplateRef jobTemplate);

    // Fills a job's settings from its ticket: the settings are locked as the
    // application's, read from the container over the ticket, the custom
    // paper size checked (ValidateCustomPaperSize), the print system's six
    // keys mapped (ReadTicketPrintSettings) and, when asked, the settings
    // made valid. Null printer information or status interpreter raises.
    void ReadJobTicket(AJobSettings* settings, ATamselTicketUnique const& jobTicket,
                       trvutils::ISettingsContainer& container, IPrinterInformation* info, IJobStateKeeper* status,
                       bool makeValid);
    // The print system's colour mode, quality, paper type and paper source
    // through the model's ticket mappings, the colour profile by its number
    // and two-sided printing (only while that setting is not 0), from the
    // job ticket's top level. Each key that fails leaves its setting alone.
    void ReadTicketPrintSettings(ATamselTicketUnique const& jobTicket, AJobSettings* settings,
                                 IPrinterInformation* info);

    // A custom paper size of the job checked against its paper source:
    // job-state code 6 when the settings mark the paper size invalid (which
    // goes back to its default) or the size lies outside the source's range,
    // 5 when the source takes no custom sizes. Sizes at a limit pass; a model
    // that switches the check off takes every size. The first form checks
    // the job's paper size when it is the custom one.
    void ValidateCustomPaperSize(IPrinterInformation* info, IJobStateKeeper* status, AJobSettings* settings);
    void ValidateCustomPaperSize(APaperSizeUnique const& paperSize, IPrinterInformation* info, IJobStateKeeper* status,
                                 AJobSettings* settings);
    // The three-argument form: the model's job settings (ReadJobSettings)
    // filled from the job ticket through a container over its print
    // settings, then made valid; the caller owns them.
    std::unique_ptr<AJobSettings> ReadJobTicket(ATamselTicketUnique const& jobTicket, IPrinterInformation* info,
                                                IJobStateKeeper* status);

    // The print dialog's job template of the model, which the caller owns
    // (null after any failure; untouched when `info` is null, which raises):
    // the job settings' own entries (written to the cache file on the way,
    // failures ignored), the custom paper width and height ranges and
    // margins, the two-sided entries while the auto-duplexer setting is
    // true, the colour space, the colour profile identifiers and the
    // reverse output order.
    void CreateJobTemplate(IPrinterInformation* info, PMTemplateRef* jobTemplate);
    // The same; the second and fourth arguments are not used.
    void CreateDialogTemplate(IPrinterInformation* info, void* unused, PMTemplateRef* jobTemplate, void* untouched);

    // A new one-element array, owned by the caller, holding the print dialog
    // extension module's path that the driver bundle's Info.plist gives
    // under kPDEModulePathKey. A null output address raises
    // AQVBadParameterException, no driver bundle or no such entry
    // AQVNotFoundException; the first argument is not used.
    void GetPDEList(void* unused, CFArrayRef* list);

    // The custom paper range over every paper source that takes custom sizes
    // (smallest minimum, largest maximum; top and bottom heights, left and
    // right widths) and, edge by edge, the smallest margins those sources
    // need for their largest paper; in points.
    void GetCustomPaperSizeLimits(IPrinterInformation* info, PMRect& limits, PMRect& margins);

private:
    bool ownFolder_ = false;
    std::string cachesFolder_;
};

// The driver bundle's Info.plist key of the print dialog extension module.
extern CFStringRef const kPDEModulePathKey;

// The cache file's name for a model: the name and ".jobsettings", or empty
// for a name that is empty, "." or "..", or holds "/" or a control character.
std::string JobSettingsCacheFileName(AQVString const& model);

}  // namespace classic

#endif
