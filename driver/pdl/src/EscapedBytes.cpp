/*
 * Renders bytes as printable ASCII text, so that 1B 26 0A reads \e&\x0A.
 */
#include "pdl/EscapedBytes.h"

#include <cstdio>

std::string EscapedBytes(trvutils::ABuffer const& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned long i = 0; i < bytes.size(); ++i) {
        unsigned char const c = bytes.data()[i];
        if (c == 0x1B) {
            out += "\\e";
        } else if (c == '\\') {
            // Doubled so that a backslash followed by e in the data cannot be mistaken for an
            // escape byte.
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}
