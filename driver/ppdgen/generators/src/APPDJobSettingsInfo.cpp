// The job-settings input: settings wrapped once per name, their values once
// per setting.
#include <ppdgen/IPPDJobSettingsInfo.h>
#include <ppdgen/PPDSettingValues.h>

#include <jobsettings/EnabledState.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingCodeNames.h>
#include <trvutils/ASharedObject.h>

#include <map>

namespace PPDGeneration {

using namespace trvutils::codenames;

namespace {

// Wraps one setting of the job settings and caches its values. The value wrappers belong to this
// object: pointers from GetValues, FindValue and the two value getters are borrowed and end with
// it unless retained.
class APPDSetting : public IPPDSetting {
public:
    explicit APPDSetting(trvutils::ISetting* setting) : setting_(setting) {}
    ~APPDSetting() override
    {
        for (IPPDSettingValue* value : values_) {
            if (value != nullptr) {
                value->Release();
            }
        }
        // The default is also an element of the value list but holds a second reference, taken in
        // GetDefaultValue, so releasing both is right.
        if (default_ != nullptr) {
            default_->Release();
        }
    }
    APPDSetting(APPDSetting const&) = delete;
    APPDSetting& operator=(APPDSetting const&) = delete;

    AQVString GetName() override { return setting_->GetCodeName(); }
    AQVString GetUserName() override { return setting_->GetUserName(); }

    bool IsBoolean() override
    {
        unsigned long type = 0;
        // A setting without this attribute is not boolean.
        return setting_->GetIntegerAttribute(AQVString("SettingUITypeKey"), type) && type == 1;
    }

    // The state is a set of bits, so applicable and enabled are tested apart: a setting can be
    // applicable without being enabled.
    bool IsApplicable() override { return (setting_->GetEnabledState() & trvutils::kNotApplicable) == 0; }
    bool IsEnabled() override { return (setting_->GetEnabledState() & trvutils::kEnabled) != 0; }

    // Filled on the first call and kept, so later changes to the setting's valid values are not
    // seen. The reference returned stays good as long as this object does.
    SettingValueList const& GetValues() override
    {
        if (!values_.empty()) {
            return values_;
        }
        trvutils::ValuePick<trvutils::ISettingValue*> valid;
        setting_->GetValidValues(valid);
        AQVString const name = GetName();
        if (!valid.values.empty()) {
            for (trvutils::ISettingValue* value : valid.values) {
                if (value != nullptr) {
                    values_.push_back(CreateSettingValue(name, value));
                }
            }
        } else {
            // A setting that lists no valid values is represented by its current value alone. That
            // one value is enough for an option with the usual minimum of one.
            values_.push_back(CreateSettingValue(name, setting_->GetValue()));
        }
        return values_;
    }

    IPPDSettingValue* GetCurrentValue() override
    {
        // The current value is read anew on each call but matched by code name against the cached
        // list. The result is null if the list does not contain it.
        trvutils::ISettingValue* current = setting_->GetValue();
        return current != nullptr ? FindValue(current->GetCodeName()) : nullptr;
    }

    IPPDSettingValue* GetDefaultValue() override
    {
        if (default_ != nullptr) {
            return default_;
        }
        trvutils::ISettingValue* value = setting_->GetDefaultValue();
        if (value == nullptr) {
            return nullptr;
        }
        IPPDSettingValue* found = FindValue(value->GetCodeName());
        if (found != nullptr) {
            // The extra reference pairs with the release of the default in the destructor. A
            // default that is missing or not in the list is not remembered, and the next call
            // searches again.
            found->Retain();
            default_ = found;
        }
        return found;
    }

    IPPDSettingValue* FindValue(AQVString const& codeName) override
    {
        for (IPPDSettingValue* value : GetValues()) {
            // The first match wins. Null elements are possible, so every loop over the values has
            // to test for them.
            if (value != nullptr && value->GetCodeName() == codeName) {
                return value;
            }
        }
        return nullptr;
    }

private:
    trvutils::ISetting* setting_;  // held alive by the job settings
    SettingValueList values_;
    IPPDSettingValue* default_ = nullptr;
};

// Answers questions about settings by name and keeps one wrapper per name, so repeated calls give
// the same pointer. The methods below all go through GetSetting, except the custom paper size one,
// which asks the job settings directly.
class APPDJobSettingsInfo : public IPPDJobSettingsInfo {
public:
    explicit APPDJobSettingsInfo(trvutils::IJobSettings* jobSettings) : jobSettings_(jobSettings)
    {
        // The job settings must outlive the wrappers, which hold plain pointers to settings inside
        // them; this reference sees to that.
        if (jobSettings_ != nullptr) {
            jobSettings_->Retain();
        }
    }
    ~APPDJobSettingsInfo() override
    {
        // The wrappers go first, while the settings they point to are still held.
        for (auto& [name, setting] : settings_) {
            setting->Release();
        }
        if (jobSettings_ != nullptr) {
            jobSettings_->Release();
        }
    }
    APPDJobSettingsInfo(APPDJobSettingsInfo const&) = delete;
    APPDJobSettingsInfo& operator=(APPDJobSettingsInfo const&) = delete;

    IPPDSetting* GetSetting(AQVString const& name) override
    {
        auto found = settings_.find(name);
        if (found != settings_.end()) {
            return found->second;
        }
        trvutils::ISetting* setting = jobSettings_ != nullptr ? jobSettings_->SettingFromCodeName(name) : nullptr;
        // An unknown name is not stored, so it is looked up again next time.
        if (setting == nullptr) {
            return nullptr;
        }
        IPPDSetting* wrapper = ASharedObject<APPDSetting>::Create(setting);
        if (wrapper != nullptr) {
            // The reference from Create passes to the map; the caller receives a borrowed pointer.
            settings_.emplace(name, wrapper);
        }
        return wrapper;
    }

    // The list is copied, but its elements still belong to the setting's wrapper.
    SettingValueList GetSettingValues(AQVString const& name) override
    {
        IPPDSetting* setting = GetSetting(name);
        return setting != nullptr ? setting->GetValues() : SettingValueList();
    }

    // An empty text covers an unknown setting as well as one without a usable default.
    AQVString GetDefaultValueCodeName(AQVString const& name) override
    {
        IPPDSetting* setting = GetSetting(name);
        IPPDSettingValue* value = setting != nullptr ? setting->GetDefaultValue() : nullptr;
        return value != nullptr ? value->GetCodeName() : AQVString();
    }

    bool IsSettingApplicable(AQVString const& name) override
    {
        IPPDSetting* setting = GetSetting(name);
        return setting != nullptr && setting->IsApplicable();
    }

    IPPDSettingValue* FindSettingValue(AQVString const& name, AQVString const& codeName) override
    {
        IPPDSetting* setting = GetSetting(name);
        return setting != nullptr ? setting->FindValue(codeName) : nullptr;
    }

    bool IsCustomPaperSizeSupported() override
    {
        // Supported unless the job settings clearly say no: a missing value, or one that cannot be
        // read as a boolean, leaves true.
        bool supported = true;
        trvutils::ISettingValue* value =
            jobSettings_ != nullptr ? jobSettings_->GetSettingValue(AQVString(kQVIsCustomPaperSizeSupported)) : nullptr;
        bool flag = false;
        if (value != nullptr && value->GetBooleanValue(flag)) {
            supported = flag;
        }
        return supported;
    }

    // The other way round from custom paper sizes: without the setting, its current value or a
    // readable count, the answer is false. Any count but zero means supported.
    bool IsCustomMediaSupported() override
    {
        IPPDSetting* setting = GetSetting(AQVString(kQVSupportedCustomMedia));
        IPPDSettingValue* value = setting != nullptr ? setting->GetCurrentValue() : nullptr;
        std::int64_t count = 0;
        return value != nullptr && value->GetIntAttribute(AQVString("IntValue"), count) && count != 0;
    }

    bool IsImagingModeManualApplicable() override { return IsSettingApplicable(AQVString(kQVImagingModeManual)); }
    bool IsSimpleImageEnhancementApplicable() override
    {
        return IsSettingApplicable(AQVString(kQVSimpleImageEnhancement));
    }

private:
    trvutils::IJobSettings* jobSettings_;
    std::map<AQVString, IPPDSetting*> settings_;
};

}  // namespace

// Null job settings are accepted: every setting lookup then gives null, and just the custom paper
// size question is still answered with true.
IPPDJobSettingsInfo* IPPDJobSettingsInfo::Create(trvutils::IJobSettings* jobSettings) noexcept
{
    return ASharedObject<APPDJobSettingsInfo>::Create(jobSettings);
}

}  // namespace PPDGeneration
