// ASettingDictionaryStorage: one setting as a property-list dictionary
// (value class, names, value table, rules, dependencies, enabled-state link,
// container attributes and the per-setting heuristics).
#ifndef JOBSETTINGS_ASETTINGDICTIONARYSTORAGE_H
#define JOBSETTINGS_ASETTINGDICTIONARYSTORAGE_H

#include <jobsettings/ISettingStorage.h>
#include <trvutils/ADictionary.h>
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT ASettingDictionaryStorage : public ISettingStorage {
public:
    ASettingDictionaryStorage();
    explicit ASettingDictionaryStorage(ADictionary const& dictionary);
    ~ASettingDictionaryStorage() override;

    // Replaces the held dictionary by one describing the setting.
    // AQVNotReadyException when the setting belongs to no job settings.
    void Encode(ISetting* setting) override;
    // Fills the setting from the held dictionary; every setting named in it
    // must already be in the setting's job settings.
    void Decode(ISetting* setting) override;

    ADictionary& GetDictionary() { return dictionary_; }

private:
    ADictionary dictionary_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
