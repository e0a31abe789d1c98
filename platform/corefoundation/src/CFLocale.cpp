// Locales: the current one, read from the environment, and locales made
// from an identifier.
#include <CoreFoundation/CFLocale.h>

#include "CFLocalePrivate.h"
#include "CFRuntime.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Holds a reference to each of its strings, taken in the constructor and released in the
// destructor. The fields are const, so the getters can hand them out without a lock. A locale
// without a country has a null countryCode, not an empty string.
struct __CFLocaleObject : __CFObject {
  __CFLocaleObject(const std::string& id, const std::string& language, const std::string& country)
      : __CFObject(kCFTypeIDLocale),
        identifier(__CFStringCreateFromUTF8(id)),
        languageCode(__CFStringCreateFromUTF8(language)),
        countryCode(country.empty() ? nullptr : __CFStringCreateFromUTF8(country)) {}
  ~__CFLocaleObject() override {
    for (CFStringRef s : {identifier, languageCode, countryCode}) {
      if (s) CFRelease(s);
    }
  }
  std::string Describe() const override { return "<CFLocale " + __CFStringToUTF8(identifier) + ">"; }

  const CFStringRef identifier;
  const CFStringRef languageCode;
  const CFStringRef countryCode;
};

const __CFLocaleObject* Cast(CFLocaleRef locale) { return __CFCast<const __CFLocaleObject>(locale, kCFTypeIDLocale); }

// "de_DE" gives language "de", country "DE"; "en_US_POSIX" country "US".
CFLocaleRef MakeLocale(const std::string& id) {
  // Without an underscore find gives npos, and substr(0, npos) is the whole identifier: "fr" gives
  // language "fr" and an empty country, which the constructor stores as null.
  std::string::size_type underscore = id.find('_');
  std::string language = id.substr(0, underscore);
  std::string country;
  if (underscore != std::string::npos) {
    country = id.substr(underscore + 1);
    country = country.substr(0, country.find('_'));
  }
  return reinterpret_cast<CFLocaleRef>(static_cast<__CFObject*>(new __CFLocaleObject(id, language, country)));
}

}  // namespace

std::string __CFLocaleEnvironmentIdentifier() {
  // The first variable with a non-empty value decides, even when it names the C locale: LC_ALL=C
  // with LANG=de_DE gives the empty string, not "de_DE".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    // The suffix is cut before the comparison below, so "C.UTF-8" counts as "C".
    std::string_view locale(value, std::strcspn(value, ".@"));
    if (locale == "C" || locale == "POSIX") return std::string();
    return std::string(locale);
  }
  return std::string();
}

extern "C" {

const CFStringRef kCFLocaleIdentifier = CFSTR("locale:id");
const CFStringRef kCFLocaleLanguageCode = CFSTR("locale:language");
const CFStringRef kCFLocaleCountryCode = CFSTR("locale:country");

CFTypeID CFLocaleGetTypeID(void) { return kCFTypeIDLocale; }

CFLocaleRef CFLocaleCopyCurrent(void) {
  std::string id = __CFLocaleEnvironmentIdentifier();
  if (id.empty()) id = "en_US_POSIX";
  return MakeLocale(id);
}

// The text is made canonical first, so other spellings and English language names work too:
// "EN-us" gives the locale "en_US" and "German" gives "de". Text without a canonical form gives
// null.
CFLocaleRef CFLocaleCreate(CFAllocatorRef, CFStringRef localeIdentifier) {
  if (!localeIdentifier) return nullptr;
  CFStringRef canonical = CFLocaleCreateCanonicalLocaleIdentifierFromString(nullptr, localeIdentifier);
  if (!canonical) return nullptr;
  std::string id = __CFStringToUTF8(canonical);
  CFRelease(canonical);
  return MakeLocale(id);
}

CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale) {
  const __CFLocaleObject* l = Cast(locale);
  return l ? l->identifier : nullptr;
}

// The result is borrowed from the locale, not retained, so a caller that needs it beyond the
// locale's life must retain it. Null can mean an unknown key or a locale without a country.
CFTypeRef CFLocaleGetValue(CFLocaleRef locale, CFStringRef key) {
  const __CFLocaleObject* l = Cast(locale);
  if (!l || !key) return nullptr;
  if (CFEqual(key, kCFLocaleIdentifier)) return l->identifier;
  if (CFEqual(key, kCFLocaleLanguageCode)) return l->languageCode;
  if (CFEqual(key, kCFLocaleCountryCode)) return l->countryCode;
  return nullptr;
}

}  // extern "C"
