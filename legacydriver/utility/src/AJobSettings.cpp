/*
 * Puts the older job-settings interface in front of the engine's settings object and carries
 * current values through a print template. GenerateJobTemplate writes, for each setting with a
 * referenced current value, the references of its valid values and the current one as default.
 * ReadJobTemplate turns such a default back into an engine value. Both walk the engine's settings
 * through ForEachSetting.
 */
#include <legacyutility/AJobSettings.h>

#include <jobsettings/ISetting.h>
#include <jobsettings/SettingsEnumerators.h>
#include <jobsettings/ValuePick.h>

#include <CoreFoundation/CFNumber.h>

#include <vector>

namespace classic {

namespace {

// A `return` inside the visitor skips only the setting at hand, and the walk goes on; an exception
// ends it.
template <class Visit>
void ForEachSetting(IJobSettings* settings, Visit visit)
{
    ASharedObjectPtr<trvutils::ISettingsEnumerator> all(settings->CreateSettingsEnumerator(), false);
    if (!all)
        throw AQVInternalException("No settings enumerator in AJobSettings", 0, nullptr);
    while (ISetting* setting = all->Next())
        visit(setting);
}

}  // namespace

AJobSettings::AJobSettings(IJobSettings* settings) : settings_(settings, false)
{
    if (!settings_)
        throw AQVBadParameterException("No job settings passed to AJobSettings::AJobSettings", 0, nullptr);
}

AJobSettings::~AJobSettings() = default;

// Each engine setting gets one ASetting, made on first request and kept in fronts_, so later
// lookups answer the same pointer. This object owns it: callers must not delete it or use it after
// the AJobSettings is gone. An unknown code name gives null.
ASetting* AJobSettings::SettingFromCodeName(AQVString const& codeName)
{
    ISetting* const setting = settings_->SettingFromCodeName(codeName);
    if (setting == nullptr)
        return nullptr;
    std::unique_ptr<ASetting>& front = fronts_[setting];
    if (!front)
        front = std::make_unique<ASetting>(setting);
    return front.get();
}

// An unknown code name gives an empty value, not an exception; test empty() before casting, since
// variant_cast raises on it.
ASettingValue AJobSettings::GetSettingValue(AQVString const& codeName)
{
    ASetting* const setting = SettingFromCodeName(codeName);
    return setting != nullptr ? setting->GetValue() : ASettingValue();
}

void AJobSettings::ReadFromContainer(trvutils::ISettingsContainer* container, bool)
{
    settings_->ReadFromContainer(container, nullptr);
}

bool AJobSettings::MakeValid(bool quiet, bool respectLocks)
{
    return settings_->MakeValid(quiet, respectLocks, nullptr);
}

void AJobSettings::SetImmutable()
{
    settings_->SetImmutable();
}

void AJobSettings::GenerateJobTemplate(ATamselTemplate& jobTemplate) const
{
    if (jobTemplate.get() == nullptr)
        throw AQVNotReadyException("No template in AJobSettings::GenerateJobTemplate", 0, nullptr);
    ForEachSetting(settings_.Get(), [&](ISetting* engine) {
        ASetting const setting(engine);
        std::uint32_t const current = setting.GetValueRef(engine->GetValue());
        if (current == 0)
            return;  // a value outside the list (a custom size) has no reference
        trvutils::ValuePick<trvutils::ISettingValue*> valid;
        engine->GetAllValidValues(valid);
        std::vector<std::int32_t> refs;
        refs.reserve(valid.values.size());
        // These are references, not positions in the valid list: when only some values are valid,
        // the numbers may have gaps.
        for (trvutils::ISettingValue* value : valid.values)
            refs.push_back(static_cast<std::int32_t>(setting.GetValueRef(value)));
        // `name` is a borrowed pointer into `key`, so the owner has to stay alive until the last
        // template call.
        TRVCFOwner<CFTypeRef> const key = trvutils::ToCFType(setting.GetCodeName());
        auto const name = static_cast<CFStringRef>(key.get());
        // The entry must exist in the template before its constraint and default can be set.
        jobTemplate.Add(name, kPMValueSInt32, kPMConstraintList);
        CheckPrintStatus(
            PMTemplateSetSInt32ListConstraint(jobTemplate.get(), name, static_cast<CFIndex>(refs.size()), refs.data()),
            "PMTemplateSetSInt32ListConstraint");
        CheckPrintStatus(PMTemplateSetSInt32DefaultValue(jobTemplate.get(), name, static_cast<std::int32_t>(current)),
                         "PMTemplateSetSInt32DefaultValue");
    });
}

void AJobSettings::ReadJobTemplate(ATamselTemplate const& jobTemplate)
{
    if (jobTemplate.get() == nullptr)
        throw AQVNotReadyException("No template in AJobSettings::ReadJobTemplate", 0, nullptr);
    ForEachSetting(settings_.Get(), [&](ISetting* engine) {
        TRVCFOwner<CFTypeRef> const key = trvutils::ToCFType(engine->GetCodeName());
        std::int32_t ref = 0;
        // A setting without a default in the template keeps its value.
        if (PMTemplateGetSInt32DefaultValue(jobTemplate.get(), static_cast<CFStringRef>(key.get()), &ref) != kPMNoError)
            return;
        std::vector<trvutils::ISettingValue*> const& all = engine->GetAllValues(false).values;
        // References count from 1 over all values, valid or not. With five values, 5 picks all[4],
        // while 0 and 6 are ignored and the setting stays as it was.
        if (ref < 1 || static_cast<std::size_t>(ref) > all.size())
            return;
        engine->SetValue(all[static_cast<std::size_t>(ref) - 1], false, true);
    });
}

}  // namespace classic
