// The generators' read-only view of a model's job settings: settings found by
// name, their applicability, valid values, current and default values. Every
// object is reference counted; what the getters answer is borrowed.
#ifndef PPDGEN_IPPDJOBSETTINGSINFO_H
#define PPDGEN_IPPDJOBSETTINGSINFO_H

#include <ppdgen/IPPDSettingValue.h>
#include <trvutils/AQVString.h>

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {
class IJobSettings;
}

namespace PPDGeneration {

using trvutils::AQVString;
using SettingValueList = std::vector<IPPDSettingValue*>;

class IPPDSetting {
public:
    virtual AQVString GetName() = 0;
    virtual AQVString GetUserName() = 0;
    // The setting is described with the UI type "boolean".
    virtual bool IsBoolean() = 0;
    virtual bool IsApplicable() = 0;
    virtual bool IsEnabled() = 0;
    // The valid values, wrapped once; a setting without valid values answers
    // its current value as the only element (null elements are kept).
    virtual SettingValueList const& GetValues() = 0;
    virtual IPPDSettingValue* GetCurrentValue() = 0;
    virtual IPPDSettingValue* GetDefaultValue() = 0;
    virtual IPPDSettingValue* FindValue(AQVString const& codeName) = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IPPDSetting() = default;
};

class IPPDJobSettingsInfo {
public:
    // Retains the job settings; null when the input cannot be made.
    static IPPDJobSettingsInfo* Create(trvutils::IJobSettings* jobSettings) noexcept;

    // Null when the job settings have no setting of that name.
    virtual IPPDSetting* GetSetting(AQVString const& name) = 0;
    virtual SettingValueList GetSettingValues(AQVString const& name) = 0;
    virtual AQVString GetDefaultValueCodeName(AQVString const& name) = 0;
    virtual bool IsSettingApplicable(AQVString const& name) = 0;
    virtual IPPDSettingValue* FindSettingValue(AQVString const& name, AQVString const& codeName) = 0;
    // True unless "QVIsCustomPaperSizeSupported" holds the boolean false.
    virtual bool IsCustomPaperSizeSupported() = 0;
    // The current "QVSupportedCustomMedia" has a non-zero "IntValue".
    virtual bool IsCustomMediaSupported() = 0;
    virtual bool IsImagingModeManualApplicable() = 0;
    virtual bool IsSimpleImageEnhancementApplicable() = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IPPDJobSettingsInfo() = default;
};

}  // namespace PPDGeneration

#endif
