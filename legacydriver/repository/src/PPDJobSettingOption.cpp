// One job setting as an option whose choices carry a blank invocation: the
// choices are the setting's valid values by their code names.
#include <repository/AGenerator.h>

#include <legacyutility/SettingCodeNames.h>
#include <ticketsettings/ATessikSettingsContainer.h>

#include <ppdmodel/PPDValues.h>

namespace PPD {

using namespace classic;

namespace {

AQVString ChoiceName(ASettingValue const& value)
{
    AQVString code = ToCodeString(value);
    ATessikSettingsContainer::ToCodeName(code, true);
    return code;
}

}  // namespace

void AGenerator::WriteJobSettingOption(AGroup& group, std::uint32_t settingCode) const
{
    ASetting* const setting = fJobSettings->SettingFromCodeName(AQVString(kSettingCodeNames[settingCode]));
    if (setting == nullptr || setting->GetEnabledState() == kSettingNotApplicableHidden)
        return;
    std::map<std::uint32_t, ASettingValue> const values = setting->GetAllValidValues();
    ASettingValue const defaultValue = setting->GetDefaultValue();
    // A boolean setting's values are held as booleans.
    bool const isBoolean = !defaultValue.empty() && defaultValue.get()->getType() == TypeInfoOf<bool>();
    AUI& block = *group.AddUI(AWord(setting->GetCodeName(), Localize(setting->GetUserName())),
                              isBoolean ? AUI::kBoolean : AUI::kPickOne);
    AInvocationValue const blank(" ");
    for (auto const& entry : values)
        block.AddDefaultChoice(
            blank, AWord(ChoiceName(entry.second), isBoolean ? AQVString() : Localize(ToUserString(entry.second))),
            false);
    block.SetDefaultChoice(
        AWord(ChoiceName(defaultValue), isBoolean ? AQVString() : Localize(ToUserString(defaultValue))));
}

}  // namespace PPD
