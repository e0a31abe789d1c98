// The operating-system version as one number 0x10XY (10.X.Y), computed
// once per process. The environment variable QV_CURRENT_SYSTEM_VERSION
// ("10.5.8") overrides it; without it the system's version file is read,
// and a system without that file counts as 10.6.8 (0x1068). A version
// text of any other form gives 0x1030.
#ifndef TRVUTILS_SYSTEMVERSION_H
#define TRVUTILS_SYSTEMVERSION_H

#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

TRV_EXPORT unsigned long long GetSystemVersion();
// Sets QV_CURRENT_SYSTEM_VERSION to the text and answers the version
// computed again; an empty text answers 0 and changes nothing.
TRV_EXPORT unsigned long long SetSystemVersion(AQVString const& version);

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
