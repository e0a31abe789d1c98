// The older library's settings container over a print-settings ticket: the
// ticket's items read as a job's options dictionary, each setting under its
// code name (the job-dictionary container's rules). It only reads; writes to
// it change a copy of the items, never the ticket. It holds no debug-dump
// setting ("QVDumpRawImage", "QVPrintToDisk"): a job's options never switch
// a dump on.
#ifndef TICKETSETTINGS_ATICKETSETTINGSCONTAINER_H
#define TICKETSETTINGS_ATICKETSETTINGSCONTAINER_H

#include <legacyutility/ATamselTicketUnique.h>

#include <jobsettings/ISettingsContainer.h>

class AJobDictionarySettingsContainer;

namespace classic {

class ATicketSettingsContainer final : public trvutils::ISettingsContainer {
public:
    // The items of the ticket's top level as they are now; an empty handle
    // gives an empty container. AQVInternalException when no container can
    // be made.
    explicit ATicketSettingsContainer(ATamselTicketUnique const& ticket);
    ATicketSettingsContainer(ATicketSettingsContainer const&) = delete;
    ATicketSettingsContainer& operator=(ATicketSettingsContainer const&) = delete;
    ~ATicketSettingsContainer() override;

    bool Contains(CFStringRef key) const override;
    CFTypeRef GetValue(CFStringRef key) const override;
    bool SetValue(CFStringRef key, CFTypeRef value) override;
    bool RemoveValue(CFStringRef key) override;
    bool ContainsSetting(trvutils::ISetting const& setting) const override;
    trvutils::ISettingValue* GetSettingValue(trvutils::ISetting const& setting) const override;
    bool SetSettingValue(trvutils::ISetting const& setting, trvutils::ISettingValue const* value) override;
    // Owned by its maker: the counts do nothing.
    long Retain() override { return 1; }
    long Release() override { return 1; }

private:
    AJobDictionarySettingsContainer* container_ = nullptr;
};

}  // namespace classic

#endif
