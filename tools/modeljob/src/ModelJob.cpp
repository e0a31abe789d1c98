/*
 * Opens the description database of an XMLData folder, takes one model's printer information from
 * it, and builds job settings on which the caller's choices are made. The bundle loader only works
 * out the folder and hands over to the repository loader, which fills the result in the order
 * manager, info, job, settings, later steps building on earlier ones. A step that fails returns at
 * once with the error text set, so the result may come back partly filled and callers must look at
 * the error first.
 */
#include "modeljob/ModelJob.h"

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/AJobSettingsParser.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>

#include <trvutils/AQVException.h>
#include <trvutils/AQVString.h>
#include <trvutils/AUrl.h>
#include <trvutils/SystemVersion.h>
#include <testsupport/TestDatabase.h>

#include <filesystem>
#include <system_error>

using trvutils::AQVString;

namespace {

// A null UTF-8 pointer becomes an empty string, since building a std::string from null is
// undefined.
std::string Text(const AQVString& text)
{
    const char* bytes = text.GetUTF8String();
    return bytes != nullptr ? bytes : "";
}

// Sets SETTING to the value of that code name; an empty answer means done.
std::string Choose(trvutils::IJobSettings& job, const std::string& setting, const std::string& value)
{
    trvutils::ISetting* s = job.SettingFromCodeName(AQVString(setting.c_str()));
    if (s == nullptr)
        return "the model has no job setting " + setting;
    const AQVString name(value.c_str());
    trvutils::ISettingValue* v = s->FindValueByCodeName(name.GetCFString());
    if (v == nullptr)
        return "the job setting " + setting + " has no value " + value;
    // The lookup above only finds the value; this call makes the change and can still refuse it,
    // which is reported apart from an unknown name.
    if (!s->SetValueAndResolve(v, nullptr, true, false))
        return "the job settings do not allow " + setting + "=" + value;
    return std::string();
}

// The job settings of the cache file the description folder carries for the
// model ("Settings/<its node's name>.jtz", which the model's PPD names), as
// the driver takes them; empty without a readable one.
ASharedObjectPtr<trvutils::IJobSettings> LoadCachedSettings(const std::filesystem::path& xmldata,
                                                            IPrinterInformation& info)
{
    // With an error code the file test does not throw, so a missing Settings folder simply counts
    // as no cache.
    std::error_code error;
    const std::filesystem::path cache = xmldata / "Settings" / (Text(info.GetModelNodeName()) + ".jtz");
    if (!std::filesystem::is_regular_file(cache, error))
        return {};
    ASharedObjectPtr<trvutils::IJobSettings> settings(trvutils::IJobSettings::Create(), false);
    try {
        if (settings && settings->Load(trvutils::AUrl(AQVString(cache.c_str()), 0, 0)))
            return settings;
    } catch (const trvutils::AQVException&) {
    }
    // A load that returns false and one that throws an AQVException both end here; the object is
    // dropped, and the caller builds the settings from the description instead.
    return {};
}

}  // namespace

ModelJob LoadModelJob(const std::string& bundle, const char* model,
                      const std::vector<std::pair<std::string, std::string>>& choices, std::string& error)
{
    return LoadRepositoryModelJob((std::filesystem::path(bundle) / "Contents/Resources/XMLData").string(), model,
                                  choices, error);
}

ModelJob LoadRepositoryModelJob(const std::string& repository, const char* model,
                                const std::vector<std::pair<std::string, std::string>>& choices, std::string& error)
{
    ModelJob m;
    // Cleared first because callers tell success by an empty text, and an old message would read
    // as a failure.
    error.clear();
    const std::filesystem::path xmldata(repository);
    if (!std::filesystem::is_directory(xmldata / "Printers")) {
        error = "no printer descriptions in " + (xmldata / "Printers").string();
        return m;
    }
    trvutils::SetSystemVersion(AQVString("10.6.8"));
    m.manager = testsupport::LoadDatabase(AQVString(xmldata.c_str()));
    m.info =
        ASharedObjectPtr<IPrinterInformation>(IPrinterInformation::Create(AQVString(model), m.manager.Get()), false);
    if (!m.info) {
        error = std::string("no printer information for the model \"") + model + "\"";
        return m;
    }
    // From the model's cache as the driver takes them; from the description
    // where there is none.
    m.job = LoadCachedSettings(xmldata, *m.info);
    if (!m.job) {
        AJobSettingsParser parser;
        m.job = ASharedObjectPtr<trvutils::IJobSettings>(parser.CreateJobSettings(*m.info, *m.manager), false);
    }
    if (!m.job || !m.job->MakeValid(true, false, nullptr)) {
        error = "the model's job settings cannot be made valid";
        return m;
    }
    for (const auto& [setting, value] : choices) {
        error = Choose(*m.job, setting, value);
        if (!error.empty())
            return m;
    }
    // A later choice may have moved an earlier one: every choice must hold.
    for (const auto& [setting, value] : choices) {
        // With the choices X=a then X=b, both calls to Choose may succeed, but X then holds b, so
        // the check of X=a fails and names that pair.
        trvutils::ISettingValue* current = m.job->GetSettingValue(AQVString(setting.c_str()));
        if (current == nullptr || Text(current->GetCodeName()) != value) {
            error = "the job settings do not allow " + setting + "=" + value + " with the other choices";
            return m;
        }
    }
    m.settings = ASharedObjectPtr<IJobSettingsServer>(IJobSettingsServer::Create(m.job.Get()), false);
    if (!m.settings)
        error = "out of memory";
    return m;
}

std::string BuildTreeBundle()
{
    std::error_code error;
    std::filesystem::path const program = std::filesystem::read_symlink("/proc/self/exe", error);
    // The constant is joined to the program's folder, and dot-dot parts are folded as text without
    // looking at the disk.
    return (program.parent_path() / TRV_BUNDLE_FROM_TOOLS).lexically_normal().string();
}
