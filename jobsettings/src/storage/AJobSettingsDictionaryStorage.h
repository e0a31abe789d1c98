// AJobSettingsDictionaryStorage: the job-settings cache file, a binary
// property list whose root holds "Settings" (one setting dictionary per code
// name) and "Heuristics" (the set-value heuristics in order).
#ifndef JOBSETTINGS_AJOBSETTINGSDICTIONARYSTORAGE_H
#define JOBSETTINGS_AJOBSETTINGSDICTIONARYSTORAGE_H

#include <jobsettings/IJobSettingsStorage.h>
#include <trvutils/AUrl.h>
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Always made as ASharedObject<AJobSettingsDictionaryStorage>; holds only its URL.
class TRV_EXPORT AJobSettingsDictionaryStorage : public IJobSettingsStorage {
public:
    AJobSettingsDictionaryStorage();
    explicit AJobSettingsDictionaryStorage(AUrl const& url);
    ~AJobSettingsDictionaryStorage() override;

    // Failures raise a plain AQVException (-43 for a file that cannot be
    // written or read, -50 for malformed contents).
    void Save(IJobSettings* jobSettings) override;
    void Load(IJobSettings* jobSettings) override;

private:
    AUrl url_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
