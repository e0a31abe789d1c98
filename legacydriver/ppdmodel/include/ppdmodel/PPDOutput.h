// The small output operations every statement object and reply line writes
// through: strings as UTF-8, the multi-line test and the end marker.
#ifndef PPDMODEL_PPDOUTPUT_H
#define PPDMODEL_PPDOUTPUT_H

#include <trvutils/AQVString.h>

#include <ostream>

namespace PPD {

using com_trv_cups_disc_printer_util_1_0_0::AQVString;

// Writes the string as UTF-8. A string that does not convert (a lone
// surrogate, for instance) is written as "<<<String contains invalid
// characters>>>" instead; nothing is raised.
std::ostream& operator<<(std::ostream& out, AQVString const& text);

// True when the text holds a line feed (a carriage return alone does not count).
bool IsMultiLine(AQVString const& text);

// Writes "*End" and nothing else: no line end before or after it.
std::ostream& WriteEndMarker(std::ostream& out);

}  // namespace PPD

#endif
