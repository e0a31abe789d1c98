// The older library's job settings: a front over the engine's job settings,
// with the job-template form that the older driver's cache files and print
// dialog use. Each setting becomes one template entry keyed by its code
// name: 32-bit integers, the list of its valid value references as
// constraint and its current value's reference as default.
#ifndef LEGACYUTILITY_AJOBSETTINGS_H
#define LEGACYUTILITY_AJOBSETTINGS_H

#include <legacyutility/ASetting.h>
#include <legacyutility/ATemplate.h>
#include <legacyutility/ClassicTypes.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISettingsContainer.h>
#include <trvutils/ASharedObject.h>

#include <map>
#include <memory>

namespace classic {

using trvutils::IJobSettings;

class AJobSettings {
public:
    // Takes over the caller's reference.
    explicit AJobSettings(IJobSettings* settings);
    AJobSettings(AJobSettings const&) = delete;
    AJobSettings& operator=(AJobSettings const&) = delete;
    virtual ~AJobSettings();

    // Null when the job settings lack the setting; owned by the job settings.
    ASetting* SettingFromCodeName(AQVString const& codeName);
    ASettingValue GetSettingValue(AQVString const& codeName);

    void ReadFromContainer(trvutils::ISettingsContainer* container, bool selectAll);
    bool MakeValid(bool quiet, bool respectLocks);
    void SetImmutable();

    void GenerateJobTemplate(ATamselTemplate& jobTemplate) const;
    // Each setting with an entry takes the value its default names; entries
    // that name no valid value of the setting change nothing.
    void ReadJobTemplate(ATamselTemplate const& jobTemplate);

    IJobSettings* GetEngineSettings() const noexcept { return settings_.Get(); }

private:
    ASharedObjectPtr<IJobSettings> settings_;
    std::map<ISetting*, std::unique_ptr<ASetting>> fronts_;
};

}  // namespace classic

#endif
