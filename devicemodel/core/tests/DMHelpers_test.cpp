// String, data and system helpers: hexadecimal, base64, the MD5 hash, URL
// notation, data-store paths, colour names and the system's locale.
#include <Core/DMHelpers.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace helpers_test {
namespace {

// Owned CF results as plain values: nullopt for NULL.
std::optional<std::string> Text(CFStringRef s) {
  // Text and Bytes consume the reference they are given, so a call under test can be wrapped
  // directly without leaking its result. NULL becomes nullopt, which keeps a refusal apart from an
  // empty result.
  if (!s) return std::nullopt;
  // A string that needs more than 1023 bytes does not fit and also comes back as nullopt, so
  // longer results have to be checked without Text.
  char buf[1024] = "";
  bool ok = CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
  CFRelease(s);
  return ok ? std::optional<std::string>(buf) : std::nullopt;
}
// Copies by length and not up to a terminator, so zero bytes inside the data survive the
// comparison.
std::optional<std::string> Bytes(CFDataRef d) {
  if (!d) return std::nullopt;
  std::string b(reinterpret_cast<const char*>(CFDataGetBytePtr(d)), static_cast<size_t>(CFDataGetLength(d)));
  CFRelease(d);
  return b;
}
// Lends a CFString to one call: a temporary lives until the end of the full expression, so ref
// stays valid while the function under test runs. The text must be valid UTF-8, since otherwise
// there would be no string to release. Pass ref on and do not copy the struct, because each copy
// would release the same reference.
struct Str {
  explicit Str(const std::string& s)
      : ref(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(s.data()), static_cast<CFIndex>(s.size()),
                                    kCFStringEncodingUTF8, false)) {}
  ~Str() { CFRelease(ref); }
  CFStringRef ref;
};
// The same arrangement for bytes. A literal that contains a zero byte must come in as a
// std::string with an explicit length, or it would end at that byte.
struct Data {
  explicit Data(const std::string& b)
      : ref(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(b.data()), static_cast<CFIndex>(b.size()))) {}
  ~Data() { CFRelease(ref); }
  CFDataRef ref;
};
const std::nullopt_t None = std::nullopt;

TEST(Helpers, Hexadecimal) {
  EXPECT_EQ(Text(ADMDataExtension::hexadecimalRepresentationString(Data(std::string("\x00\xAB", 2)).ref)), "00AB");
  EXPECT_EQ(Text(ADMDataExtension::hexadecimalRepresentationString(Data("").ref)), "");
  // A string is written out by its UTF-8 bytes, so this single character gives two pairs.
  EXPECT_EQ(Text(DMStringExtension::hexadecimalRepresentationString(Str("\xC3\xA9").ref)), "C3A9");
  // Digits are read in pairs, and a pair may end early: in "a-" the single digit gives 0A, and in
  // "0x" the 0 gives one zero byte before the x stops the reading. Empty text is valid and gives
  // empty data, while text whose first pair has no digit gives NULL.
  struct Row {
    const char* text;
    std::optional<std::string> bytes;
  } rows[] = {
      {"00ab", std::string("\x00\xAB", 2)},
      {"00AB", std::string("\x00\xAB", 2)},
      {"abc", std::string("\xAB")},  // a last odd character is ignored
      {"", std::string()},
      {"g0", None},                 // a pair that starts with no digit
      {" a", std::string("\x0A")},  // white space before the digits is skipped
      {"a-", std::string("\x0A")},  // reading stops at the first other character
      {"  ", None},
      {"0x", std::string("\x00", 1)},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Bytes(DMStringExtension::dataFromHexadecimalRepresentation(Str(r.text).ref)), r.bytes) << r.text;
  }
  EXPECT_EQ(Text(DMStringExtension::stringFromHexadecimalRepresentation(Str("C3A9").ref)), "\xC3\xA9");
  EXPECT_EQ(Text(DMStringExtension::stringFromHexadecimalRepresentation(Str("FF").ref)), None) << "not UTF-8";
  EXPECT_EQ(Text(DMStringExtension::treatKeyStringAsFileName(Str("").ref)), "_");
  // The slash would divide a file name, so the key is written as the hexadecimal of its bytes: a
  // is 61, the slash 2F and b 62. An empty key has no digits and gets the underscore instead, and
  // the two calls below reverse both cases.
  EXPECT_EQ(Text(DMStringExtension::treatKeyStringAsFileName(Str("a/b").ref)), "612F62");
  EXPECT_EQ(Text(DMStringExtension::treatFileNameStringAsKey(Str("_").ref)), "");
  EXPECT_EQ(Text(DMStringExtension::treatFileNameStringAsKey(Str("612F62").ref)), "a/b");
}

TEST(Helpers, Base64) {
  struct Encoded {
    std::string bytes, text;
  } encoded[] = {{"", ""},        {"\xFF", "/w=="},     {"ab", "YWI="},
                 {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {"abcde", "YWJjZGU="}};
  for (const Encoded& e : encoded) {
    EXPECT_EQ(Text(ADMDataExtension::base64String(Data(e.bytes).ref)), e.text) << e.bytes;
    // The data variant returns the same characters as bytes, so it is compared with the text and
    // not with the input.
    EXPECT_EQ(Bytes(ADMDataExtension::base64Data(Data(e.bytes).ref)), e.text);
    EXPECT_EQ(Bytes(DMStringExtension::dataDecodedWithBase64(Str(e.text).ref)), e.bytes) << e.text;
  }
  // Output length 4 * ceil(n / 3) for every n around the group size.
  for (size_t n = 0; n < 10; ++n) {
    auto text = Text(ADMDataExtension::base64String(Data(std::string(n, 'x')).ref));
    // Integer division rounds up here: for n = 4, (4 + 2) / 3 is 2 groups, which makes 8
    // characters.
    EXPECT_EQ(text->size(), 4 * ((n + 2) / 3)) << n;
  }
  struct Decoded {
    const char* text;
    std::optional<std::string> bytes;
  } decoded[] = {
      {"/w=", None},         // the second "=" is missing
      {"/x==", None},        // bits left over in the last character
      {"YWJ=", None},        // likewise with one "="
      {" Y W\nJj ", "abc"},  // white space anywhere
      {"/w= =", "\xFF"},     // even between the two "="
      {"/w==x", None},       // only white space after the padding
      {"Y===", None},        // one character before the padding
      {"YWJ", None},         // an incomplete last group
      {"YW*j", None},        // a character outside the alphabet
      {"YWJj\xC3\xA9", None},
  };
  for (const Decoded& d : decoded) {
    EXPECT_EQ(Bytes(DMStringExtension::dataDecodedWithBase64(Str(d.text).ref)), d.bytes) << d.text;
  }
}

TEST(Helpers, MD5HashFoldsTheDigestsWords) {
  // MD5("") = d41d8cd9 8f00b204 e9800998 ecf8427e, words read little-endian.
  const uint32_t empty = 0xd98c1dd4u ^ 0x04b2008fu ^ 0x980980e9u ^ 0x7e42f8ecu;
  // The four words are combined by exclusive or into one 32-bit value, here 0x3b75655e.
  EXPECT_EQ(ADMDataExtension::MD5Hash(Data("").ref), empty);
  EXPECT_EQ(DMStringExtension::MD5Hash(Str("").ref), empty);
  // Text is hashed through its UTF-8 bytes, so the string and the same two bytes as data must
  // agree.
  EXPECT_EQ(DMStringExtension::MD5Hash(Str("\xC3\xA9").ref), ADMDataExtension::MD5Hash(Data("\xC3\xA9").ref));
  EXPECT_NE(DMStringExtension::MD5Hash(Str("a").ref), DMStringExtension::MD5Hash(Str("b").ref));
}

TEST(Helpers, URLNotationAndTrimming) {
  EXPECT_EQ(Text(DMStringExtension::stringByEncodingToURLNotation(Str("Disc Printer").ref)), "Disc%20Printer");
  EXPECT_EQ(Text(DMStringExtension::stringByEncodingToURLNotation(Str("plain").ref)), "plain");
  EXPECT_EQ(Text(DMStringExtension::stringByEncodingToURLNotation(Str("\xC3\xA9").ref)), "%C3%A9");
  std::string longText(6000, ' ');
  CFStringRef encoded = DMStringExtension::stringByEncodingToURLNotation(Str(longText).ref);
  // Each space becomes the three characters %20, so 6000 turn into 18000. The length is read
  // directly because Text could not hold the result.
  EXPECT_EQ(CFStringGetLength(encoded), 18000) << "long texts are encoded too";
  CFRelease(encoded);
  // Only the ends are trimmed and the hyphen between the letters stays; a text made up of nothing
  // else becomes empty, not NULL.
  EXPECT_EQ(Text(DMStringExtension::trimCharactersInSet(Str("--a-b--").ref, CFSTR("-"))), "a-b");
  EXPECT_EQ(Text(DMStringExtension::trimCharactersInSet(Str("---").ref, CFSTR("-"))), "");
}

TEST(Helpers, DatesUsingACalendarFormat) {
  CFDateRef date = DMStringExtension::dateUsingFormat(Str("2009-06-15 13:45 +0000").ref, CFSTR("%Y-%m-%d %H:%M %z"));
  ASSERT_NE(date, nullptr);
  // Seconds since the start of 2001 in UTC: 3087 days of 86400 seconds plus 49500 for 13:45. The
  // %z field keeps the result independent of the machine's time zone.
  EXPECT_DOUBLE_EQ(CFDateGetAbsoluteTime(date), 266766300.0);
  CFRelease(date);
  EXPECT_EQ(DMStringExtension::dateUsingFormat(Str("next tuesday").ref, CFSTR("%Y-%m-%d")), nullptr)
      << "no natural language";
  EXPECT_EQ(DMStringExtension::dateUsingFormat(nullptr, CFSTR("%Y")), nullptr);
}

TEST(Helpers, DataStorePaths) {
  using namespace DMDataStoreStringExtension;
  EXPECT_EQ(Text(stringByConvertingToDataStoreDomainName(CFSTR("D"))), "domain[@name=\"D\"]");
  EXPECT_EQ(Text(stringByConvertingToDataStoreItemPath(CFSTR("K"))), "item[@key=\"K\"]");
  // The second argument is a bare key; the call wraps it as an item and puts the slash in between.
  EXPECT_EQ(Text(stringByAppendingDataStorePathComponent(CFSTR("domain[@name=\"D\"]"), CFSTR("K"))),
            "domain[@name=\"D\"]/item[@key=\"K\"]");
  EXPECT_EQ(Text(dataStoreDomainName(CFSTR("domain[@name=\"D\"]/item[@key=\"K\"]"))), "D");
  EXPECT_EQ(Text(dataStoreDomainName(CFSTR("item[@key=\"K\"]"))), None);
  struct Row {
    const char* path;
    std::optional<std::vector<std::string>> keys;
  } rows[] = {
      {"domain[@name=\"D\"]/item[@key=\"A\"]/item[@key=\"B\"]", std::vector<std::string>{"A", "B"}},
      {"item[@key=\"A\"]", std::vector<std::string>{"A"}},
      {"domain[@name=\"D\"]/ item[@key=\" A\"] ", std::vector<std::string>{"A"}},  // blanks before each part
      {"domain[@name=\"D\"]", std::nullopt},                                       // "]/" must follow the domain
      {"domain[@name=\"D\"]/", std::nullopt},                                      // no keys
      {"item[@key=\"\"]", std::nullopt},                                           // an empty key
      {"item[@key=\"A\"]item[@key=\"B\"]", std::nullopt},                          // "/" must separate
      {"item[@key=\"A\"", std::nullopt},
      {"item[@key=\"A", std::nullopt},
      {"other", std::nullopt},
  };
  for (const Row& r : rows) {
    CFArrayRef list = dataStoreKeyList(Str(r.path).ref);
    std::optional<std::vector<std::string>> keys;
    if (list) {
      // Makes the optional an empty vector first, so an empty array would not be mistaken for the
      // NULL that stands for a malformed path.
      keys.emplace();
      for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
        // The array only lends its element and Text releases what it gets, so the extra retain
        // keeps the array's own reference intact.
        keys->push_back(*Text(static_cast<CFStringRef>(CFRetain(CFArrayGetValueAtIndex(list, i)))));
      }
      CFRelease(list);
    }
    EXPECT_EQ(keys, r.keys) << r.path;
  }
}

TEST(Helpers, SystemLocaleColourNamesAndVersion) {
  struct Locale {
    const char* lang;
    std::optional<std::string> name;
  } locales[] = {{"de_DE.UTF-8", "de-DE"}, {"fr_CA", "fr-CA"}, {"ja", "ja"}};
  for (const Locale& l : locales) {
    setenv("LANG", l.lang, 1);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed to let the value just
    // set decide. The encoding after the dot is dropped and the underscore becomes a hyphen.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(Text(DMSystemLocaleString()), l.name) << l.lang;
  }
  // Case, spaces and hyphens disappear, and so do the words Ink and Cartridge and a trailing
  // number: "Photo-Black 2" ends as photoblack.
  struct Colour {
    const char* name;
    const char* canonical;
  } colours[] = {{"Light Cyan Ink", "lightcyan"},
                 {"Black Cartridge", "black"},
                 {"Photo-Black 2", "photoblack"},
                 {"MAGENTA INK", "magenta"},
                 {"Yellow", "yellow"}};
  for (const Colour& c : colours)
    EXPECT_EQ(Text(DMCanonicalColorName(Str(c.name).ref)), c.canonical) << c.name;
  EXPECT_EQ(DMCanonicalColorName(nullptr), nullptr);
  unsetenv("QV_CURRENT_SYSTEM_VERSION");
  EXPECT_EQ(DMGetLocalSysVersion(), 0x1068);
  setenv("QV_CURRENT_SYSTEM_VERSION", "10.4.11", 1);
  // The last part has a single digit in the result, so the 11 of 10.4.11 is held at 9.
  EXPECT_EQ(DMGetLocalSysVersion(), 0x1049);
  // Removed again so that later tests in this process do not see the override.
  unsetenv("QV_CURRENT_SYSTEM_VERSION");
}

}  // namespace
}  // namespace helpers_test
