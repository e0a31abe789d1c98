// ISettingStorage: turns one setting into a stored form and back.
#ifndef JOBSETTINGS_ISETTINGSTORAGE_H
#define JOBSETTINGS_ISETTINGSTORAGE_H

#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ISetting;

// A plain object owned by its creator (not reference counted).
class TRV_EXPORT ISettingStorage {
public:
    virtual void Encode(ISetting* setting) = 0;
    virtual void Decode(ISetting* setting) = 0;
    virtual ~ISettingStorage();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
