/*
 * Gets the job settings from the cache file where that can be read, and otherwise builds them from
 * the printer information. The caller receives settings or an exception, not null, and has to
 * release what it receives.
 */
#include <rasterjob/JobSettingsLoad.h>

#include <frontend/ACUPSLogStream.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/JobSettingsCacheURLUtility.h>
#include <printerdb/AJobSettingsParser.h>

#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

using trvutils::AQVString;
namespace js = com_trv_cups_disc_printer_util_1_0_0;

js::IJobSettings* LoadJobSettings(AQVString const& cachePath, trvutils::ABundle const& bundle,
                                  IPrinterInformation& information, IAttributeMgr& attributes)
{
    char const* const utf8 = cachePath.GetUTF8String();
    // The log lines need a string even where the path gives no UTF-8.
    char const* const name = utf8 != nullptr ? utf8 : "";
    if (!cachePath.IsEmpty()) {
        js::IJobSettings* settings = js::IJobSettings::Create();
        try {
            trvutils::AUrl const url = js::JobSettingsCacheURLUtility::GetURLFromPath(cachePath, bundle);
            if (settings != nullptr && settings->Load(url)) {
                ACUPSLogStream(lkDebug) << "Job settings from the cache \"" << name << "\"" << std::endl;
                // Ownership passes to the caller here, ahead of the release below.
                return settings;
            }
        } catch (trvutils::AQVException const&) {
        }
        // Reached after a failed load and after an AQVException alike, so the half-read object is
        // dropped before building anew.
        if (settings != nullptr)
            settings->Release();
    }
    ACUPSLogStream(lkDebug) << "Job settings cache \"" << name
                            << "\" not readable; building the settings from the printer description" << std::endl;
    AJobSettingsParser parser;
    js::IJobSettings* built = parser.CreateJobSettings(information, attributes);
    if (built == nullptr)
        throw trvutils::AQVNotReadyException("Unable to create Job Settings");
    return built;
}
