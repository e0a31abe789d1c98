// Locale identifiers and their English names, from a fixed table of common
// languages, scripts and regions.
#include <CoreFoundation/CFLocale.h>

#include "CFRuntime.h"

#include <cctype>
#include <string>

namespace {

struct Name {
  const char* code;
  const char* english;
};

// Language codes with their English names; a code may appear again with an
// older language name that also maps to it.
const Name kLanguages[] = {
    {"ar", "Arabic"},    {"bg", "Bulgarian"},  {"ca", "Catalan"},    {"cs", "Czech"},    {"da", "Danish"},
    {"de", "German"},    {"el", "Greek"},      {"en", "English"},    {"es", "Spanish"},  {"et", "Estonian"},
    {"fi", "Finnish"},   {"fr", "French"},     {"he", "Hebrew"},     {"hi", "Hindi"},    {"hr", "Croatian"},
    {"hu", "Hungarian"}, {"id", "Indonesian"}, {"is", "Icelandic"},  {"it", "Italian"},  {"ja", "Japanese"},
    {"ko", "Korean"},    {"lt", "Lithuanian"}, {"lv", "Latvian"},    {"ms", "Malay"},    {"nb", "Norwegian Bokmål"},
    {"nl", "Dutch"},     {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"}, {"ru", "Russian"},
    {"sk", "Slovak"},    {"sl", "Slovenian"},  {"sr", "Serbian"},    {"sv", "Swedish"},  {"th", "Thai"},
    {"tr", "Turkish"},   {"uk", "Ukrainian"},  {"vi", "Vietnamese"}, {"zh", "Chinese"},  {"nb", "Norwegian"},
};

const Name kScripts[] = {{"Hans", "Simplified"}, {"Hant", "Traditional"}, {"Latn", "Latin"}, {"Cyrl", "Cyrillic"}};

const Name kRegions[] = {
    {"AT", "Austria"},     {"AU", "Australia"},   {"BE", "Belgium"}, {"BR", "Brazil"},         {"CA", "Canada"},
    {"CH", "Switzerland"}, {"CN", "China"},       {"CZ", "Czechia"}, {"DE", "Germany"},        {"DK", "Denmark"},
    {"ES", "Spain"},       {"FI", "Finland"},     {"FR", "France"},  {"GB", "United Kingdom"}, {"HK", "Hong Kong"},
    {"IE", "Ireland"},     {"IN", "India"},       {"IT", "Italy"},   {"JP", "Japan"},          {"KR", "South Korea"},
    {"MX", "Mexico"},      {"NL", "Netherlands"}, {"NO", "Norway"},  {"NZ", "New Zealand"},    {"PL", "Poland"},
    {"PT", "Portugal"},    {"RU", "Russia"},      {"SE", "Sweden"},  {"TW", "Taiwan"},         {"US", "United States"},
};

// Linear search that compares codes with their case and stops at the first match. Order in the
// table therefore matters: "nb" is listed twice, and the earlier entry makes it "Norwegian
// Bokmål".
template <size_t N>
const char* Lookup(const Name (&table)[N], const std::string& code) {
  for (const Name& n : table) {
    if (code == n.code) return n.english;
  }
  return nullptr;
}

// Looping over unsigned char keeps bytes above 127 from reaching the <cctype> tests as negative
// values, which is undefined. An empty string passes, so callers check the length first.
bool AllOf(const std::string& s, int (*test)(int)) {
  for (unsigned char c : s) {
    if (!test(c)) return false;
  }
  return true;
}

// An identifier split into its parts: a language of 2 or 3 letters, an
// optional script of 4 letters and an optional region of 2 letters or 3
// digits, joined by "_" or "-". False when the text has another form.
struct Parts {
  // An empty script or region means the part is absent; Join leaves it out together with its
  // separator.
  std::string language, script, region;
};

// Cuts the text into at most three pieces, then checks each by length and position while fixing
// its case: "ZH-hant-tw" becomes "zh", "Hant", "TW". The region is appended to, so parts must come
// in fresh. After a false result it may be partly filled and must not be used.
bool Split(const std::string& text, Parts* parts) {
  std::string pieces[3];
  size_t count = 0, start = 0;
  while (true) {
    size_t end = text.find_first_of("_-", start);
    // Tested before the store, so a fourth piece is refused instead of being written past the
    // array.
    if (count == 3) return false;
    // Two separators in a row, or one at the end, give an empty piece, which fails the length
    // checks below: "en_" is refused.
    pieces[count++] = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::string& language = pieces[0];
  if (language.size() < 2 || language.size() > 3 || !AllOf(language, isalpha)) return false;
  parts->language.clear();
  for (char c : language)
    parts->language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t k = 1; k < count; ++k) {
    const std::string& p = pieces[k];
    // A script counts only directly after the language, hence k == 1.
    if (p.size() == 4 && AllOf(p, isalpha) && k == 1) {
      parts->script = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
      for (size_t i = 1; i < 4; ++i)
        parts->script += static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
    } else if ((p.size() == 2 && AllOf(p, isalpha)) || (p.size() == 3 && AllOf(p, isdigit))) {
      // Refuses "en_US_Latn", where the region is piece 1 of 3. Digits pass through toupper
      // unchanged, so "es_419" keeps its region.
      if (k + 1 != count) return false;  // the region comes last
      for (char c : p)
        parts->region += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
      return false;
    }
  }
  return true;
}

// Writes "_" whichever separator the input had, so "pt-BR" and "pt_BR" end up the same.
std::string Join(const Parts& parts) {
  std::string id = parts.language;
  if (!parts.script.empty()) id += "_" + parts.script;
  if (!parts.region.empty()) id += "_" + parts.region;
  return id;
}

// The canonical identifier of text, or "" when it is none.
std::string Canonical(const std::string& text) {
  // English names are matched whole and with their case: "Norwegian" gives "nb", while "norwegian"
  // falls through to Split and fails there on its length.
  for (const Name& n : kLanguages) {
    if (text == n.english) return n.code;
  }
  Parts parts;
  return Split(text, &parts) ? Join(parts) : std::string();
}

// Turns the empty string that Canonical uses for failure into null. Otherwise the caller owns the
// new string.
CFStringRef Create(const std::string& text) { return text.empty() ? nullptr : __CFStringCreateFromUTF8(text); }

}  // namespace

extern "C" {

CFStringRef CFLocaleCreateCanonicalLocaleIdentifierFromString(CFAllocatorRef, CFStringRef localeIdentifier) {
  if (!localeIdentifier) return nullptr;
  return Create(Canonical(__CFStringToUTF8(localeIdentifier)));
}

// Names exist in English only, so a display locale whose language is not "en" gives null. The
// caller owns the string returned.
CFStringRef CFLocaleCopyDisplayNameForPropertyValue(CFLocaleRef displayLocale, CFStringRef key, CFStringRef value) {
  CFTypeRef language = displayLocale ? CFLocaleGetValue(displayLocale, kCFLocaleLanguageCode) : nullptr;
  if (!language || !key || !value || !CFEqual(language, CFSTR("en"))) return nullptr;
  std::string text = __CFStringToUTF8(value);
  // Single codes are looked up as given, without changing their case: country "DE" gives
  // "Germany", but "de" gives null.
  if (CFEqual(key, kCFLocaleLanguageCode)) {
    const char* name = Lookup(kLanguages, text);
    return name ? __CFStringCreateFromUTF8(name) : nullptr;
  }
  if (CFEqual(key, kCFLocaleCountryCode)) {
    const char* name = Lookup(kRegions, text);
    return name ? __CFStringCreateFromUTF8(name) : nullptr;
  }
  if (!CFEqual(key, kCFLocaleIdentifier)) return nullptr;
  Parts parts;
  // Canonical's empty result needs no test of its own, because Split refuses a language shorter
  // than two letters.
  if (!Split(Canonical(text), &parts)) return nullptr;
  // An unknown language fails the whole call, but an unknown script or region below is shown as
  // its code: "de_LI" gives "German (LI)".
  const char* name = Lookup(kLanguages, parts.language);
  if (!name) return nullptr;
  std::string display = name, detail;
  if (!parts.script.empty()) {
    const char* script = Lookup(kScripts, parts.script);
    detail = script ? script : parts.script;
  }
  if (!parts.region.empty()) {
    const char* region = Lookup(kRegions, parts.region);
    // The comma goes in only after a script: "zh_Hant_TW" gives "Chinese (Traditional, Taiwan)",
    // "zh_TW" gives "Chinese (Taiwan)".
    detail += (detail.empty() ? "" : ", ") + std::string(region ? region : parts.region);
  }
  if (!detail.empty()) display += " (" + detail + ")";
  return __CFStringCreateFromUTF8(display);
}

}  // extern "C"
