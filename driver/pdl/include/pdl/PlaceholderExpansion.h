// Command templates: byte strings with numbered placeholders, opener, one or
// more decimal digits, closer ("$%" 2 "%$"), each replaced by the bytes of
// that parameter (1-based). An opener followed by anything but digits up to
// the next closer, or with no closer after it, is ordinary text. Inserted
// bytes are never scanned again.
#ifndef PDL_PLACEHOLDEREXPANSION_H
#define PDL_PLACEHOLDEREXPANSION_H

#include <trvutils/ABuffer.h>

#include <string>
#include <vector>

using PDLParameters = std::vector<trvutils::ABuffer>;

// The template with its placeholders replaced; the template itself is not
// changed. AQVBadParameterException "Not enough parameters provided in
// APrinter::GetPCLString" for a number above the parameter count (however
// many digits it has), "Bad parameter number (0) in the XML file in
// APrinter::GetPCLString" for 0 or no digits. Work is linear in the template
// length plus the bytes inserted.
trvutils::ABuffer ExpandPlaceholders(trvutils::ABuffer const& pattern, PDLParameters const& parameters);

// The process-wide opener and closer; "$%" and "%$" unless set otherwise
// before any expansion. Empty delimiters are refused (AQVBadParameterException).
void SetPlaceholderDelimiters(std::string const& opener, std::string const& closer);

#endif
