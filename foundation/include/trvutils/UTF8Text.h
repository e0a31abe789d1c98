// The text of a foundation string as a std::string of UTF-8 bytes, for code
// that builds messages, looks strings up in tables or compares them with
// literals.
#ifndef TRVUTILS_UTF8TEXT_H
#define TRVUTILS_UTF8TEXT_H

#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// The UTF-8 bytes of `text` up to its first U+0000 (as GetUTF8String gives
// them); empty for an empty string. Throws AQVBadParameterException where
// the string holds a unit UTF-8 cannot encode (a lone surrogate).
TRV_EXPORT std::string UTF8Text(AQVString const& text);

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
