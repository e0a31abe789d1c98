// Shared helpers of the rule-language sources: literals and text tests.
#ifndef PRINTERDB_JSRULETEXT_H
#define PRINTERDB_JSRULETEXT_H

#include <trvutils/AQVString.h>

#include <cstddef>
#include <string>

namespace jsrule {

inline bool IsBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

inline std::string ToStd(trvutils::AQVString const& s)
{
    char const* text = s.GetUTF8String();
    return text ? std::string(text) : std::string();
}

// Whether rule text can become a name of the database or of a setting:
// well-formed UTF-8 without NUL characters. Rule text is outside input.
inline bool IsNameText(std::string const& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char const c = static_cast<unsigned char>(s[i]);
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (length == 0 || c > 0xF4 || i + length > s.size())
            return false;
        unsigned long cp = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            unsigned char const next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        unsigned long const smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Callers check IsNameText first where the text comes from a rule.
inline trvutils::AQVString ToQV(std::string const& s)
{
    return trvutils::AQVString(s.c_str());
}

// Strips the first and last character (the quotes as written).
inline std::string Unquoted(std::string const& s)
{
    return s.size() < 2 ? std::string() : s.substr(1, s.size() - 2);
}

inline bool IsDollarWord(std::string const& w)
{
    return w.size() >= 2 && w.front() == '$' && w.back() == '$';
}

}  // namespace jsrule

#endif
