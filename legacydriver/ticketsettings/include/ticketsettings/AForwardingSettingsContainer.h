// A settings container that hands every read and write to another one, its
// target; a derived container names the target and answers in its own way
// only what it overrides. Owned by its maker: the counts do nothing.
#ifndef TICKETSETTINGS_AFORWARDINGSETTINGSCONTAINER_H
#define TICKETSETTINGS_AFORWARDINGSETTINGSCONTAINER_H

#include <jobsettings/ISettingsContainer.h>

namespace classic {

class AForwardingSettingsContainer : public trvutils::ISettingsContainer {
public:
    bool Contains(CFStringRef key) const override;
    CFTypeRef GetValue(CFStringRef key) const override;
    bool SetValue(CFStringRef key, CFTypeRef value) override;
    bool RemoveValue(CFStringRef key) override;
    bool ContainsSetting(trvutils::ISetting const& setting) const override;
    trvutils::ISettingValue* GetSettingValue(trvutils::ISetting const& setting) const override;
    bool SetSettingValue(trvutils::ISetting const& setting, trvutils::ISettingValue const* value) override;
    long Retain() override { return 1; }
    long Release() override { return 1; }

protected:
    virtual trvutils::ISettingsContainer& Target() const = 0;
};

}  // namespace classic

#endif
