// The UTF-8 bytes of a CF text ("" for none), for the filter's maps and lines.
#ifndef TRV_COMMANDFILTER_ACOMMANDFILTERTEXT_H
#define TRV_COMMANDFILTER_ACOMMANDFILTERTEXT_H

#include <CoreFoundation/CoreFoundation.h>

#include <CFStringText.h>

#include <string>

inline std::string ACommandFilterUTF8(CFStringRef text) { return cftext::UTF8(text); }

#endif
