/*
 * Passes each settings call on to the container that Target() returns and hands the result back
 * unchanged. Target() is asked again on every call, and nothing is kept here in between. Which
 * container answers, and how long it must live, is therefore up to the class that supplies
 * Target().
 */
#include <ticketsettings/AForwardingSettingsContainer.h>

namespace classic {

bool AForwardingSettingsContainer::Contains(CFStringRef key) const
{
    return Target().Contains(key);
}
CFTypeRef AForwardingSettingsContainer::GetValue(CFStringRef key) const
{
    return Target().GetValue(key);
}
bool AForwardingSettingsContainer::SetValue(CFStringRef key, CFTypeRef value)
{
    return Target().SetValue(key, value);
}
bool AForwardingSettingsContainer::RemoveValue(CFStringRef key)
{
    return Target().RemoveValue(key);
}
bool AForwardingSettingsContainer::ContainsSetting(trvutils::ISetting const& setting) const
{
    return Target().ContainsSetting(setting);
}
trvutils::ISettingValue* AForwardingSettingsContainer::GetSettingValue(trvutils::ISetting const& setting) const
{
    return Target().GetSettingValue(setting);
}
bool AForwardingSettingsContainer::SetSettingValue(trvutils::ISetting const& setting,
                                                   trvutils::ISettingValue const* value)
{
    return Target().SetSettingValue(setting, value);
}

}  // namespace classic
