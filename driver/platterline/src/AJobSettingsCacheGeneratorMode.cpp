/*
 * Builds and saves the job settings of each model in the database ahead of time. Run walks the
 * model names and GenerateSettings makes, validates and saves the settings of one. A model that
 * returns false does not stop the others but makes the exit status 1, while an exception ends the
 * whole run.
 */
#include <platterline/AJobSettingsCacheGeneratorMode.h>

#include <platterline/RunModes.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/JobSettingsCacheURLUtility.h>
#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>
#include <printerdb/AJobSettingsParser.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>
#include <trvutils/ASharedObject.h>

#include <cstdio>
#include <exception>
#include <vector>

using trvutils::AQVString;

int AJobSettingsCacheGeneratorMode::Run()
{
    try {
        IAttributeMgr* database = GetAttributeMgr(0);
        std::vector<AQVString> models;
        database->GetAttribute(AAttributePath("tamsel printers"))->GetChildNames(models);
        int result = 0;
        for (AQVString const& model : models) {
            if (!GenerateSettings(model))
                result = 1;
        }
        return std::fflush(stdout) == 0 ? result : 1;
    } catch (std::exception const& e) {
        std::fprintf(stderr, "std::exception caught %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unknown exception caught\n");
    }
    return 1;
}

// False when the printer information or the settings cannot be made, cannot be made valid, or
// cannot be saved.
bool AJobSettingsCacheGeneratorMode::GenerateSettings(AQVString const& model)
{
    // The name can come back null, which printf must not be given for %s.
    char const* name = model.GetUTF8String();
    std::printf("Generating settings for: %s\n", name != nullptr ? name : "");
    trvutils::AUrl const url = trvutils::JobSettingsCacheURLUtility::GetURLWithModelName(model, GetDriverBundle());
    // The same database Run loaded, so asking again for each model costs no reload.
    IAttributeMgr* database = GetAttributeMgr(0);
    ASharedObjectPtr<IPrinterInformation> info(IPrinterInformation::Create(model, database), false);
    if (!info)
        return false;
    AJobSettingsParser parser;
    ASharedObjectPtr<trvutils::IJobSettings> settings(parser.CreateJobSettings(*info, *database), false);
    // Saved valid, as a job would load them.
    if (!settings || !settings->MakeValid(true, false, nullptr))
        return false;
    return settings->Save(url.GetAbsolute());
}

IFilterRunMode* CreateJobSettingsCacheGeneratorMode(int argc, char** argv)
{
    return ASharedObject<AJobSettingsCacheGeneratorMode>::Create(argc, argv);
}
