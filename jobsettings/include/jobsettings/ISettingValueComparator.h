// A predicate on setting values, used to find values in lists. Comparators
// are plain heap objects: whoever receives one deletes it.
#ifndef JOBSETTINGS_ISETTINGVALUECOMPARATOR_H
#define JOBSETTINGS_ISETTINGVALUECOMPARATOR_H

#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ISettingValue;

class TRV_EXPORT ISettingValueComparator {
public:
    // A null value never matches.
    virtual bool operator()(ISettingValue const* value) const = 0;
    virtual ~ISettingValueComparator();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
