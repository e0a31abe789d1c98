// The read-only settings container over the queue's opened PPD: the
// installable options take the default choice of the PPD option of their
// own name, the paper settings the default "PageSize". The PPD is borrowed;
// its opener keeps it open while the container lives.
#ifndef PRINTERDB_APPDFILESETTINGSCONTAINER_H
#define PRINTERDB_APPDFILESETTINGSCONTAINER_H

#include <printerdb/ASettingsContainerBase.h>

#include <cups/ppd.h>

class APPDFileSettingsContainer : public ASettingsContainerBase {
public:
    // A new container (count 1), or null for a null PPD or on failure.
    static APPDFileSettingsContainer* Create(ppd_file_t* ppd) noexcept;

    bool Contains(CFStringRef key) const override;
    CFTypeRef GetValue(CFStringRef key) const override;
    bool SetValue(CFStringRef key, CFTypeRef value) override;
    bool RemoveValue(CFStringRef key) override;
    trvutils::ISettingValue* ReadValueForKey(trvutils::ISetting const& setting,
                                             trvutils::AQVString const& key) const override;
    void RegisterHandlers() override;
    void UnregisterHandlers() override;

    ppd_file_t* GetPPD() const { return ppd_; }

protected:
    explicit APPDFileSettingsContainer(ppd_file_t* ppd);
    ~APPDFileSettingsContainer() override;

private:
    trvutils::ISettingValue* ReadPPDOption(trvutils::ISetting const& setting, trvutils::AQVString const& key) const;
    // The paper of the PPD option's default choice.
    trvutils::ISettingValue* ReadPPDPaper(trvutils::ISetting const& setting, trvutils::AQVString const& key) const;

    ppd_file_t* ppd_;
};

#endif
