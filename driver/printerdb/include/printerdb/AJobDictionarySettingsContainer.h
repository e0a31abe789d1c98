// The settings container over a print job's options dictionary: the CUPS
// options with their text values and the print-system settings with their
// numbers. Writes go to the caller's dictionary, which the container shares.
#ifndef PRINTERDB_AJOBDICTIONARYSETTINGSCONTAINER_H
#define PRINTERDB_AJOBDICTIONARYSETTINGSCONTAINER_H

#include <printerdb/ASettingsContainerBase.h>

#include <trvutils/ADictionary.h>

#include <CoreFoundation/CFDictionary.h>

class AJobDictionarySettingsContainer : public ASettingsContainerBase {
public:
    // A new container (count 1), or null for a null dictionary or on failure.
    static AJobDictionarySettingsContainer* Create(CFMutableDictionaryRef dictionary) noexcept;

    CFTypeRef GetValue(CFStringRef key) const override;
    bool SetValue(CFStringRef key, CFTypeRef value) override;
    bool RemoveValue(CFStringRef key) override;
    bool GetDuplexMode(int& mode) const override;
    void RegisterHandlers() override;
    void UnregisterHandlers() override;

    // A handle sharing the job dictionary.
    trvutils::ADictionary GetDictionary() const { return dictionary_; }

    // Orientations: 1 portrait, 2 landscape, 3 reverse portrait, 4 reverse landscape.
    unsigned int GetOrientation() const;

protected:
    explicit AJobDictionarySettingsContainer(CFMutableDictionaryRef dictionary);
    ~AJobDictionarySettingsContainer() override;

private:
    bool GetRequestedOrientation(unsigned int& orientation) const;
    // The option that names the job's paper: "media", "PageSize" or "PageRegion".
    trvutils::AQVString PaperKey() const;
    trvutils::ISettingValue* ReadOrientationText(trvutils::ISetting const& setting,
                                                 trvutils::AQVString const& key) const;
    trvutils::ISettingValue* ReadPageOrientation(trvutils::ISetting const& setting,
                                                 trvutils::AQVString const& key) const;
    trvutils::ISettingValue* ReadBorderless(trvutils::ISetting const& setting, trvutils::AQVString const& key) const;
    trvutils::ISettingValue* ReadBinding(trvutils::ISetting const& setting, trvutils::AQVString const& key) const;
    trvutils::ISettingValue* ReadSidesImaged(trvutils::ISetting const& setting, trvutils::AQVString const& key) const;

    trvutils::ADictionary dictionary_;
};

// The number of pages a page-ranges text ("1-3,5") selects, with `limit`
// the document's page count; 0 for a selection that cannot be counted.
unsigned int CountPageRanges(trvutils::AQVString const& ranges, unsigned int limit);

#endif
