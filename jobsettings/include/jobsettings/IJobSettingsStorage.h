// IJobSettingsStorage: saves job settings to, and loads them from, a store.
#ifndef JOBSETTINGS_IJOBSETTINGSSTORAGE_H
#define JOBSETTINGS_IJOBSETTINGSSTORAGE_H

#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AUrl;
class IJobSettings;

class TRV_EXPORT IJobSettingsStorage {
public:
    // A storage for the cache file at `url` (count 1); null when it cannot be made.
    static IJobSettingsStorage* Create(AUrl const& url) noexcept;

    virtual void Save(IJobSettings* jobSettings) = 0;
    virtual void Load(IJobSettings* jobSettings) = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IJobSettingsStorage();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
