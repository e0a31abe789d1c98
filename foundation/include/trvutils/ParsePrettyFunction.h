// Cuts a compiler-generated function signature down to its qualified name.
#ifndef TRVUTILS_PARSEPRETTYFUNCTION_H
#define TRVUTILS_PARSEPRETTYFUNCTION_H

#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Rewrites `text` in place: "virtual void ns::A<int>::Run(int) const" becomes
// "ns::A<int>::Run". A text it cannot parse is left unchanged; a null text
// raises AQVBadParameterException.
TRV_EXPORT void parse_pretty_function(char* text);

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
