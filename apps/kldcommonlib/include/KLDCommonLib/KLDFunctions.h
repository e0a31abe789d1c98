// The common library's functions: the system version, the log, the URI
// escaping and the hexadecimal digits it and the device IDs use.
#ifndef TRV_KLDCOMMONLIB_KLDFUNCTIONS_H
#define TRV_KLDCOMMONLIB_KLDFUNCTIONS_H

#include <functional>
#include <string>
#include <string_view>

#include "KLDCommonLib/KLDExport.h"

namespace kld {

// The system version as 0x10XY (0x1040 is 10.4.0): the one version of the
// suite, the device model's (0x1068 unless QV_CURRENT_SYSTEM_VERSION names
// another).
KLD_EXPORT int SystemVersion();

// A line of the application's log, printf-style: to standard error, or to the
// sink set with KLDSetLogSink.
KLD_EXPORT void KLDLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
KLD_EXPORT void KLDSetLogSink(std::function<void(const std::string&)> sink);

// `value` escaped as one URI component, as the printer addresses' device
// URIs escape their names (launchevent::EscapeURIComponent).
KLD_EXPORT std::string stringByAddingPercentEscapes(std::string_view value);

// The value of a hexadecimal digit (either case), or -1 for any other character.
KLD_EXPORT int HexDigitValue(char c);

}  // namespace kld

#endif
