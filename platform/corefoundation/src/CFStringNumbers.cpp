// Strings: the leading number of a text, read in the C locale.
#include <CoreFoundation/CFString.h>

#include "CFStringInternal.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

using cfstring::Get;
using cfstring::IsDigit;

namespace {

// The leading decimal number after white space, as ASCII text:
// [sign] digits [. digits] [e [sign] digits]. Empty when there is none.
std::string LeadingNumber(const __CFUnits& u, bool fraction) {
  size_t i = 0;
  const size_t n = u.size();
  while (i < n && cfstring::IsWhitespace(u[i]))
    ++i;
  std::string text;
  if (i < n && (u[i] == '+' || u[i] == '-')) text += static_cast<char>(u[i++]);
  size_t digits = 0;
  for (; i < n && IsDigit(u[i]); ++i, ++digits)
    text += static_cast<char>(u[i]);
  if (fraction && i < n && u[i] == '.') {
    text += '.';
    for (++i; i < n && IsDigit(u[i]); ++i, ++digits)
      text += static_cast<char>(u[i]);
  }
  if (digits == 0) return std::string();
  if (fraction && i < n && (u[i] == 'e' || u[i] == 'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < n && (u[j] == '+' || u[j] == '-')) exponent += static_cast<char>(u[j++]);
    size_t exponent_digits = 0;
    for (; j < n && IsDigit(u[j]); ++j, ++exponent_digits)
      exponent += static_cast<char>(u[j]);
    if (exponent_digits > 0) text += exponent;
  }
  return text;
}

}  // namespace

extern "C" {

SInt32 CFStringGetIntValue(CFStringRef str) {
  const __CFString* s = Get(str);
  if (s == nullptr) return 0;
  std::string text = LeadingNumber(s->units, false);
  if (text.empty()) return 0;
  // Digits alone: the C library reads them the same in every locale.
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;  // out of range: the nearest value
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<SInt32>(value);
}

double CFStringGetDoubleValue(CFStringRef str) {
  const __CFString* s = Get(str);
  if (s == nullptr) return 0.0;
  std::string text = LeadingNumber(s->units, true);
  if (text.empty()) return 0.0;
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c_locale == nullptr) return 0.0;
  return strtod_l(text.c_str(), nullptr, c_locale);
}

}  // extern "C"
