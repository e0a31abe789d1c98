// RegionUtils: maps a locale identifier to one of the driver's region names.
#ifndef TRVUTILS_REGIONUTILS_H
#define TRVUTILS_REGIONUTILS_H

#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT RegionUtils {
public:
    // The region of an exact (case-sensitive) identifier such as "en_US";
    // "Europe-other" for any identifier not in the table.
    static AQVString GetRegionNameForLocaleID(AQVString const& localeID);
    // Every region name, one per table identifier plus "Europe-other".
    static std::vector<AQVString> const& GetPossibleRegionNames();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
