// What the device model reads of the system: its version, the user's
// locale, and canonical ink colour names.
#include <Core/DMHelpers.h>

#include <CoreFoundation/TRVCFOwner.h>

#include "support/DMText.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr SInt32 kDefaultVersion = 0x1068;

// "10.6.8" gives 0x1068; a two-digit point release counts as 9 ("10.4.11"
// gives 0x1049); a version of another form gives 0.
SInt32 VersionFromText(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digits += c;
    else if (c != '.')
      return 0;
  }
  if (digits.size() == 3)
    digits += '0';
  else if (digits.size() == 5)
    digits.replace(3, 2, "9");
  return digits.size() == 4 ? static_cast<SInt32>(std::strtol(digits.c_str(), nullptr, 16)) : 0;
}

bool IsLetter(UniChar c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  // Beyond ASCII: letters of the Latin-1 block and the scripts below the
  // general punctuation block.
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  return c < 0x2000;
}

}  // namespace

extern "C" {

SInt32 DMGetLocalSysVersion(void) {
  const char* value = std::getenv("QV_CURRENT_SYSTEM_VERSION");
  return value ? VersionFromText(value) : kDefaultVersion;
}

CFStringRef DMSystemLocaleString(void) {
  TRVCFOwner<CFLocaleRef> locale(CFLocaleCopyCurrent());
  if (!locale) return nullptr;
  std::string language, region;
  CFTypeRef l = CFLocaleGetValue(locale, kCFLocaleLanguageCode);
  CFTypeRef r = CFLocaleGetValue(locale, kCFLocaleCountryCode);
  if (l && CFGetTypeID(l) == CFStringGetTypeID()) language = dmcore::UTF8(static_cast<CFStringRef>(l));
  if (r && CFGetTypeID(r) == CFStringGetTypeID()) region = dmcore::UTF8(static_cast<CFStringRef>(r));
  locale = TRVCFOwner<CFLocaleRef>();
  if (language.empty()) return nullptr;
  std::string name = region.empty() ? language : language + "-" + region;
  if (name.size() > 64) return nullptr;
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return dmcore::NewString(name);
}

CFStringRef DMCanonicalColorName(CFStringRef name) {
  if (!name) return nullptr;
  TRVCFOwner<CFMutableStringRef> text(CFStringCreateMutableCopy(nullptr, 0, name));
  CFStringLowercase(text, nullptr);
  CFStringFindAndReplace(text, CFSTR(" ink"), CFSTR(""), CFRangeMake(0, CFStringGetLength(text)), 0);
  CFStringFindAndReplace(text, CFSTR(" cartridge"), CFSTR(""), CFRangeMake(0, CFStringGetLength(text)), 0);
  const CFIndex length = CFStringGetLength(text);
  std::vector<UniChar> chars(static_cast<size_t>(length)), letters;
  CFStringGetCharacters(text, CFRangeMake(0, length), chars.data());
  text = TRVCFOwner<CFMutableStringRef>();
  for (UniChar c : chars) {
    if (IsLetter(c)) letters.push_back(c);
  }
  return CFStringCreateWithCharacters(nullptr, letters.data(), static_cast<CFIndex>(letters.size()));
}

}  // extern "C"
