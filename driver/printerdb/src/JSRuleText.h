// Shared helpers of the rule-language sources: literals and text tests.
#ifndef PRINTERDB_JSRULETEXT_H
#define PRINTERDB_JSRULETEXT_H

#include <trvutils/AQVString.h>

#include <string>

namespace jsrule {

inline bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

inline std::string ToStd(trvutils::AQVString const& s)
{
    char const* text = s.GetUTF8String();
    return text ? std::string(text) : std::string();
}

inline trvutils::AQVString ToQV(std::string const& s) { return trvutils::AQVString(s.c_str()); }

// Strips the first and last character (the quotes as written).
inline std::string Unquoted(std::string const& s) { return s.size() < 2 ? std::string() : s.substr(1, s.size() - 2); }

inline bool IsDollarWord(std::string const& w) { return w.size() >= 2 && w.front() == '$' && w.back() == '$'; }

}  // namespace jsrule

#endif
