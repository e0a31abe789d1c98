#include <rasterjob/JobSettingsLoad.h>

#include <frontend/ACUPSLogStream.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/JobSettingsCacheURLUtility.h>
#include <printerdb/AJobSettingsParser.h>

#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

using trvutils::AQVString;
namespace js = com_trv_cups_disc_printer_util_1_0_0;

namespace {

std::string Text(AQVString const& s)
{
    char const* utf8 = s.GetUTF8String();
    return utf8 != nullptr ? utf8 : "";
}

}  // namespace

js::IJobSettings* LoadJobSettings(AQVString const& cachePath, trvutils::ABundle const& bundle,
                                  IPrinterInformation& information, IAttributeMgr& attributes)
{
    if (!cachePath.IsEmpty()) {
        js::IJobSettings* settings = js::IJobSettings::Create();
        try {
            trvutils::AUrl const url = js::JobSettingsCacheURLUtility::GetURLFromPath(cachePath, bundle);
            if (settings != nullptr && settings->Load(url)) {
                ACUPSLogStream(lkDebug) << "Job settings from the cache \"" << Text(cachePath) << "\"" << std::endl;
                return settings;
            }
        } catch (trvutils::AQVException const&) {
        }
        if (settings != nullptr)
            settings->Release();
    }
    ACUPSLogStream(lkDebug) << "Job settings cache \"" << Text(cachePath)
                            << "\" not readable; building the settings from the printer description" << std::endl;
    AJobSettingsParser parser;
    js::IJobSettings* built = parser.CreateJobSettings(information, attributes);
    if (built == nullptr)
        throw trvutils::AQVNotReadyException("Unable to create Job Settings");
    return built;
}
