// Canonical locale identifiers and English display names (Taken releases
// the string it reads).
#include <CoreFoundation/CFLocale.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes over one reference, so the caller must own the string it passes. Null becomes "<null>" and
// a failed conversion, for example text too long for the buffer, becomes "<bad>", which lets the
// tables state a missing result as plain text.
std::string Taken(CFStringRef s) {
  if (!s) return "<null>";
  char buffer[256];
  std::string text = CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<bad>";
  CFRelease(s);
  return text;
}

// Old English language names match by exact case: "English" gives "en" but "english" gives
// nothing. Codes have their case and separators normalized, so "pt-br" becomes "pt_BR". One
// letter, too many parts or a space give null.
TEST(CFLocaleNames, CanonicalIdentifiers) {
  struct Row {
    const char* in;
    const char* out;
  } const rows[] = {
      {"English", "en"},  {"German", "de"},     {"Japanese", "ja"},      {"Norwegian", "nb"},
      {"fr", "fr"},       {"FR", "fr"},         {"pt-br", "pt_BR"},      {"zh-Hant-TW", "zh_Hant_TW"},
      {"zh_CN", "zh_CN"}, {"es_419", "es_419"}, {"english", "<null>"},   {"Chinese_Simplified", "<null>"},
      {"", "<null>"},     {"e", "<null>"},      {"en_US_x_y", "<null>"}, {"en US", "<null>"},
  };
  for (Row const& r : rows) {
    CFStringRef in = CFStringCreateWithCString(nullptr, r.in, kCFStringEncodingUTF8);
    EXPECT_EQ(Taken(CFLocaleCreateCanonicalLocaleIdentifierFromString(nullptr, in)), r.out) << r.in;
    CFRelease(in);
  }
  EXPECT_EQ(CFLocaleCreateCanonicalLocaleIdentifierFromString(nullptr, nullptr), nullptr);
}

TEST(CFLocaleNames, EnglishDisplayNames) {
  CFLocaleRef english = CFLocaleCreate(nullptr, CFSTR("English"));
  ASSERT_NE(english, nullptr);
  // The locale keeps ownership of its identifier, so the extra retain balances the release in
  // Taken.
  EXPECT_EQ(Taken(static_cast<CFStringRef>(CFRetain(CFLocaleGetIdentifier(english)))), "en");
  // The key decides how the value is read. For an identifier, script and region follow the
  // language in parentheses; an unknown region stays as its code, as in "French (XX)", but an
  // unknown language gives null.
  struct Row {
    CFStringRef key;
    const char* value;
    const char* name;
  } const rows[] = {
      {kCFLocaleIdentifier, "fr", "French"},
      {kCFLocaleIdentifier, "de", "German"},
      {kCFLocaleIdentifier, "pt_BR", "Portuguese (Brazil)"},
      {kCFLocaleIdentifier, "zh_Hans", "Chinese (Simplified)"},
      {kCFLocaleIdentifier, "zh_Hant_TW", "Chinese (Traditional, Taiwan)"},
      {kCFLocaleIdentifier, "fr_XX", "French (XX)"},
      {kCFLocaleIdentifier, "xx", "<null>"},
      {kCFLocaleIdentifier, "", "<null>"},
      {kCFLocaleLanguageCode, "ja", "Japanese"},
      {kCFLocaleCountryCode, "CH", "Switzerland"},
  };
  for (Row const& r : rows) {
    CFStringRef value = CFStringCreateWithCString(nullptr, r.value, kCFStringEncodingUTF8);
    EXPECT_EQ(Taken(CFLocaleCopyDisplayNameForPropertyValue(english, r.key, value)), r.name) << r.value;
    CFRelease(value);
  }
  // Only English names: another display language gives none.
  CFLocaleRef french = CFLocaleCreate(nullptr, CFSTR("fr_FR"));
  // Stops here on failure, because the lookup and the release below need a real locale.
  ASSERT_NE(french, nullptr);
  EXPECT_EQ(CFLocaleCopyDisplayNameForPropertyValue(french, kCFLocaleIdentifier, CFSTR("de")), nullptr);
  EXPECT_EQ(CFLocaleCreate(nullptr, CFSTR("not a locale")), nullptr);
  CFRelease(french);
  CFRelease(english);
}

}  // namespace
