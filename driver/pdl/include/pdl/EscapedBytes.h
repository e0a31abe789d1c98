// Command bytes as one line of text: printable ASCII as it is, ESC as \e,
// a backslash as \\, every other byte as \xNN (upper-case hexadecimal).
#ifndef PDL_ESCAPEDBYTES_H
#define PDL_ESCAPEDBYTES_H

#include <trvutils/ABuffer.h>

#include <string>

std::string EscapedBytes(trvutils::ABuffer const& bytes);

#endif
