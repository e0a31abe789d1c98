// Checks of an XML property list that libplist does not make itself, run
// over the text before it builds a tree: the bounds of any XML document
// from outside (xmlbounds: attributes and bytes per tag), the nesting of arrays and
// dictionaries stays within the bound (libplist recurses), each closes in
// its own order, no key is left without a value (libplist drops such a key
// silently), and the text of each <integer>, <real>, <date> and <data> is
// well formed and in range (libplist reads garbage as 0 or the epoch, and
// wraps what does not fit). Comments, CDATA sections and processing
// instructions are skipped as the XML reader skips them.
#include "CFPropertyListPrivate.h"

#include <xmlbounds/XMLBounds.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool EqualsNoCase(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t k = 0; k < s.size(); ++k) {
    char c = s[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[k]) return false;
  }
  return true;
}

// A decimal or 0x-hexadecimal integer with an optional sign, from -2^63 to
// 2^64 - 1. Decimal numbers have no leading zero (libplist would read them
// as octal).
bool IsInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  unsigned base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '0') {
    return false;
  }
  if (s.empty()) return false;
  uint64_t value = 0;
  for (char c : s) {
    unsigned digit = 0;
    if (IsDigit(c))
      digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    if (value > (UINT64_MAX - digit) / base) return false;
    value = value * base + digit;
  }
  return !negative || value <= uint64_t{1} << 63;
}

// A decimal real with an optional sign and exponent, or nan, inf or
// infinity (any case, with an optional sign).
bool IsReal(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  if (EqualsNoCase(s, "nan") || EqualsNoCase(s, "inf") || EqualsNoCase(s, "infinity")) return true;
  size_t k = 0, digits = 0;
  while (k < s.size() && IsDigit(s[k]))
    ++k, ++digits;
  if (k < s.size() && s[k] == '.') {
    ++k;
    while (k < s.size() && IsDigit(s[k]))
      ++k, ++digits;
  }
  if (digits == 0) return false;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
    const size_t start = k;
    while (k < s.size() && IsDigit(s[k]))
      ++k;
    if (k == start) return false;
  }
  return k == s.size();
}

bool Number(std::string_view s, size_t at, size_t width, int low, int high, int* out) {
  int v = 0;
  for (size_t k = at; k < at + width; ++k) {
    if (!IsDigit(s[k])) return false;
    v = v * 10 + (s[k] - '0');
  }
  *out = v;
  return v >= low && v <= high;
}

// YYYY-MM-DDTHH:MM:SSZ, a real day of the calendar, within the seconds
// (32 bits from 2001-01-01) that libplist keeps.
bool IsDate(std::string_view s) {
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
    return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Number(s, 0, 4, 0, 9999, &year) || !Number(s, 5, 2, 1, 12, &month) || !Number(s, 8, 2, 1, 31, &day) ||
      !Number(s, 11, 2, 0, 23, &hour) || !Number(s, 14, 2, 0, 59, &minute) || !Number(s, 17, 2, 0, 59, &second))
    return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  // Days from 2001-01-01 (a proleptic Gregorian count, as in days_from_civil).
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = int64_t{era} * 146097 + doe - 719468 - 11323;
  const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return seconds >= INT32_MIN && seconds <= INT32_MAX;
}

// Base64 text: the alphabet and white space, then at most two '='; the
// characters make whole groups of four (the last group may lack its
// padding).
bool IsBase64(std::string_view s) {
  size_t count = 0, padding = 0;
  for (char c : s) {
    if (IsSpace(c)) continue;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '+' || c == '/';
    if (letter && padding == 0) {
      ++count;
    } else if (c == '=' && ++padding <= 2) {
      ++count;
    } else {
      return false;
    }
  }
  return padding > 0 ? count % 4 == 0 : count % 4 != 1;
}

class XMLCheck {
 public:
  XMLCheck(const char* text, size_t length) : t_(text, length) {}

  const char* Run() {
    size_t k = 0;
    while ((k = t_.find('<', k)) != std::string_view::npos) {
      const std::string_view rest = t_.substr(k);
      if (StartsWith(rest, "<!--")) {
        k = Skip(k + 4, "-->");
      } else if (StartsWith(rest, "<![CDATA[")) {
        k = Skip(k + 9, "]]>");
      } else if (StartsWith(rest, "<?")) {
        k = Skip(k + 2, "?>");
      } else if (StartsWith(rest, "<!")) {
        k += 2;
      } else if (const char* why = Tag(&k)) {
        return why;
      }
    }
    return nullptr;
  }

 private:
  size_t Skip(size_t from, std::string_view end) const {
    const size_t at = t_.find(end, from);
    return at == std::string_view::npos ? t_.size() : at + end.size();
  }

  // The tag at *k; *k moves past it.
  const char* Tag(size_t* k) {
    const bool closing = *k + 1 < t_.size() && t_[*k + 1] == '/';
    size_t end = *k + (closing ? 2 : 1);
    const size_t nameStart = end;
    while (end < t_.size() && !IsSpace(t_[end]) && t_[end] != '>' && t_[end] != '/')
      ++end;
    const std::string_view name = t_.substr(nameStart, end - nameStart);
    char quote = 0;
    for (; end < t_.size(); ++end) {
      const char c = t_[end];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (end >= t_.size()) {
      *k = t_.size();
      return nullptr;  // an unfinished tag: the XML reader refuses it
    }
    const bool empty = !closing && t_[end - 1] == '/';
    *k = end + 1;

    if (name == "array" || name == "dict") {
      const bool isArray = name == "array";
      if (empty) return nullptr;
      if (!closing) {
        if (open_.size() >= static_cast<size_t>(kCFPropertyListMaxDepth)) return "nesting too deep";
        open_.push_back(isArray);
        return nullptr;
      }
      if (open_.empty() || open_.back() != isArray) return "closing tag does not match the open element";
      open_.pop_back();
      return nullptr;
    }
    if (closing) {
      if (name == "key") {
        size_t next = *k;
        while (next < t_.size() && IsSpace(t_[next]))
          ++next;
        if (StartsWith(t_.substr(next), "</dict")) return "dictionary key without a value";
      }
      return nullptr;
    }
    if (name != "integer" && name != "real" && name != "date" && name != "data") return nullptr;
    if (empty) return name == "data" ? nullptr : "value missing in a number or date";
    const size_t close = t_.find('<', *k);
    if (close == std::string_view::npos) return nullptr;  // unfinished: the XML reader refuses it
    const std::string_view closeTag = t_.substr(close);
    if (!StartsWith(closeTag, "</") || closeTag.substr(2, name.size()) != name)
      return "markup inside a number, date or data value";
    const std::string_view value = t_.substr(*k, close - *k);
    if (name == "integer") return IsInteger(Trimmed(value)) ? nullptr : "integer malformed or out of range";
    if (name == "real") return IsReal(Trimmed(value)) ? nullptr : "real number malformed";
    if (name == "date") return IsDate(Trimmed(value)) ? nullptr : "date malformed or out of range";
    return IsBase64(value) ? nullptr : "data not in base64";
  }

  std::string_view t_;
  std::vector<bool> open_;  // the open containers: true for an array
};

}  // namespace

bool __CFPropertyListCheckXML(const char* text, size_t length, std::string* reason) {
  // No element of a property list has more than its version attribute; its
  // values may be of any size the file that holds them allows. libplist
  // reads the bytes as UTF-8 whatever the declaration says.
  constexpr xmlbounds::Bounds kBounds{256, 64 << 10, SIZE_MAX, false};
  if (auto excess = xmlbounds::CheckBounds(std::string_view(text, length), kBounds)) {
    *reason = std::move(*excess);
    return false;
  }
  if (const char* why = XMLCheck(text, length).Run()) {
    *reason = why;
    return false;
  }
  return true;
}
