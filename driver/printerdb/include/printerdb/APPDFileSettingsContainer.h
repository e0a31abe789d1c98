// The read-only settings container over the queue's PPD (a PPDView: the
// queue PPD reader's or libcups's records): the installable options take
// the default choice of the PPD option of their own name, the paper
// settings the default "PageSize". The view is borrowed; its owner keeps it
// while the container lives.
#ifndef PRINTERDB_APPDFILESETTINGSCONTAINER_H
#define PRINTERDB_APPDFILESETTINGSCONTAINER_H

#include <printerdb/ASettingsContainerBase.h>

#include <queueppd/PPDView.h>

class APPDFileSettingsContainer : public ASettingsContainerBase {
public:
    // A new container (count 1), or null for a null PPD or on failure.
    static APPDFileSettingsContainer* Create(PPDView const* ppd) noexcept;

    bool Contains(CFStringRef key) const override;
    CFTypeRef GetValue(CFStringRef key) const override;
    bool SetValue(CFStringRef key, CFTypeRef value) override;
    bool RemoveValue(CFStringRef key) override;
    trvutils::ISettingValue* ReadValueForKey(trvutils::ISetting const& setting,
                                             trvutils::AQVString const& key) const override;
    void RegisterHandlers() override;
    void UnregisterHandlers() override;

    PPDView const* GetPPD() const { return ppd_; }

protected:
    explicit APPDFileSettingsContainer(PPDView const* ppd);
    ~APPDFileSettingsContainer() override;

private:
    trvutils::ISettingValue* ReadPPDOption(trvutils::ISetting const& setting, trvutils::AQVString const& key) const;
    // The paper of the PPD option's default choice.
    trvutils::ISettingValue* ReadPPDPaper(trvutils::ISetting const& setting, trvutils::AQVString const& key) const;

    PPDView const* ppd_;
};

#endif
