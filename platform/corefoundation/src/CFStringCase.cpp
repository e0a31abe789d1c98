// Strings: case mapping and white space, the same in every process locale.
//
// Mappings are one UTF-16 unit to one unit (the simple Unicode mappings of
// the C.UTF-8 character tables, never those of the process locale); a
// character whose mapping needs more than one unit (such as U+00DF) stays.
#include <CoreFoundation/CFString.h>

#include "CFStringInternal.h"

#include <clocale>
#include <cwctype>

namespace {

locale_t UnicodeLocale() {
  // Created once; null when the C library has no C.UTF-8 tables, and then
  // only ASCII and Latin 1 are mapped.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

bool IsSurrogate(UniChar c) { return c >= 0xD800 && c <= 0xDFFF; }

UniChar Checked(UniChar from, wint_t to) {
  return (to <= 0xFFFF && !IsSurrogate(static_cast<UniChar>(to))) ? static_cast<UniChar>(to) : from;
}

bool IsLetterOrDigit(UniChar c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (IsSurrogate(c)) return true;
  locale_t loc = UnicodeLocale();
  if (loc != nullptr) return iswalnum_l(c, loc) != 0;
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

void MapInPlace(CFMutableStringRef theString, UniChar (*map)(UniChar)) {
  __CFString* s = cfstring::GetMutable(theString);
  if (s == nullptr) return;
  for (UniChar& u : s->units)
    u = map(u);
}

}  // namespace

namespace cfstring {

UniChar ToUpper(UniChar c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<UniChar>(c - 'a' + 'A') : c;
  if (IsSurrogate(c)) return c;
  locale_t loc = UnicodeLocale();
  if (loc != nullptr) return Checked(c, towupper_l(c, loc));
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<UniChar>(c - 0x20);
  if (c == 0xFF) return 0x178;
  return c;
}

UniChar ToLower(UniChar c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<UniChar>(c - 'A' + 'a') : c;
  if (IsSurrogate(c)) return c;
  locale_t loc = UnicodeLocale();
  if (loc != nullptr) return Checked(c, towlower_l(c, loc));
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<UniChar>(c + 0x20);
  if (c == 0x178) return 0xFF;
  return c;
}

bool IsWhitespace(UniChar c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace cfstring

extern "C" {

void CFStringUppercase(CFMutableStringRef theString, CFTypeRef locale) { MapInPlace(theString, cfstring::ToUpper); }

void CFStringLowercase(CFMutableStringRef theString, CFTypeRef locale) { MapInPlace(theString, cfstring::ToLower); }

void CFStringCapitalize(CFMutableStringRef theString, CFTypeRef locale) {
  // The first letter of each word upper case, the rest lower case; a word
  // is a run of letters, digits and apostrophes.
  __CFString* s = cfstring::GetMutable(theString);
  if (s == nullptr) return;
  bool in_word = false;
  for (UniChar& u : s->units) {
    bool part_of_word = IsLetterOrDigit(u) || (in_word && (u == '\'' || u == 0x2019));
    u = part_of_word && !in_word ? cfstring::ToUpper(u) : cfstring::ToLower(u);
    in_word = part_of_word;
  }
}

}  // extern "C"
