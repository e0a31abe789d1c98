// A CF string's text as UTF-8 (characters UTF-8 cannot hold become '?'); an
// empty text for no string.
#ifndef TOLVAST_CFTEXT_H
#define TOLVAST_CFTEXT_H

#include <CoreFoundation/CFString.h>

#include <CFStringText.h>

#include <string>

namespace tolvast {

inline std::string Utf8(CFStringRef s) { return cftext::UTF8(s, '?'); }

}  // namespace tolvast

#endif
