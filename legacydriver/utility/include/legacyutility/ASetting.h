// The older library's job setting: a front over one setting of the engine
// whose values travel as setting values (Variant.h). Which value type a
// setting's values have follows from its position in kSettingCodeNames and
// the engine's value class.
#ifndef LEGACYUTILITY_ASETTING_H
#define LEGACYUTILITY_ASETTING_H

#include <legacyutility/ClassicTypes.h>
#include <legacyutility/Variant.h>

#include <jobsettings/ISetting.h>

#include <cstdint>
#include <map>
#include <vector>

namespace classic {

using trvutils::ISetting;

// Enabled states as the older code reads them.
inline constexpr std::uint32_t kSettingMutableEnabled = 0x10001;
inline constexpr std::uint32_t kSettingNotApplicableHidden = 0x40004;

class ASetting {
public:
    // Borrows the engine's setting; it lives as long as its job settings.
    explicit ASetting(ISetting* setting) noexcept : setting_(setting) {}

    AQVString GetCodeName() const;
    AQVString GetUserName() const;
    std::uint32_t GetEnabledState() const;
    // Empty when the setting has no such value.
    ASettingValue GetValue() const;
    ASettingValue GetDefaultValue() const;
    // The valid values by value reference (the value's place in the
    // setting's list of values, from 1), walked in ascending order.
    std::map<std::uint32_t, ASettingValue> GetAllValidValues() const;
    // Takes the engine value equal to `value` (or a new one for a number,
    // boolean or text the list lacks); the flags are the engine's: run the
    // set-value heuristics, change only when different.
    void SetValue(ASettingValue value, bool runSetValueHeuristics, bool onlyIfChanged);

    // The setting value of one of the engine's values (empty for null), and
    // the engine's value of a setting value: the equal one of the setting's
    // list, else a new number, boolean, text or custom paper size; a new
    // reference, or null when the setting can take no such value.
    ASettingValue FromEngineValue(ISettingValue* value) const { return Convert(value); }
    ISettingValue* CreateEngineValue(ASettingValue const& value) const;
    // The reference of an engine value (0 for none).
    std::uint32_t GetValueRef(ISettingValue* value) const;
    ISetting* GetEngineSetting() const noexcept { return setting_; }

private:
    ASettingValue Convert(ISettingValue* value) const;
    std::vector<ISettingValue*> const& AllValues() const;

    ISetting* setting_;
};

}  // namespace classic

#endif
