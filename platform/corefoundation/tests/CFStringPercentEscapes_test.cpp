// Adding and replacing percent escapes in strings.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include "CFStringTestSupport.h"

namespace {

// Checks that percent escapes are added, replaced and survive a round trip. Adding works on the
// bytes a character has in the chosen encoding, so one character can become several escapes, and
// two optional sets name characters to leave alone or to escape as well. Replacing turns escapes
// into bytes and reads those as text, so both malformed escapes and undecodable bytes give a null
// result, which Text shows as "<null>".
TEST(CFStringPercentEscapes, AddsUpperCaseEscapesPerUTF8Byte) {
  struct Case {
    const char* text;
    const char* leave;   // nullptr: none
    const char* escape;  // legal characters to escape as well; nullptr: none
    const char* expected;
  };
  // A percent sign is not escaped unless the escape set names it: "50% off" becomes "50%%20off"
  // without the set and "50%25%20off" with it.
  const Case cases[] = {
      {"50% off", nullptr, "% ", "50%25%20off"},
      {"50% off", nullptr, nullptr, "50%%20off"},
      {"a b", " ", nullptr, "a b"},
      {"caf\xC3\xA9", nullptr, nullptr, "caf%C3%A9"},
      {"\xE2\x82\xAC<>\"", nullptr, nullptr, "%E2%82%AC%3C%3E%22"},
      {"a/b?c=d&e", nullptr, "/?&=", "a%2Fb%3Fc%3Dd%26e"},
      {"keep-._~:/", nullptr, nullptr, "keep-._~:/"},
      {"", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    OwnedString text = Str(c.text);
    // Str is not used here because a null entry has to reach the call as a null set, not pass
    // through string creation.
    OwnedString leave(c.leave ? CFStringCreateWithCString(nullptr, c.leave, kCFStringEncodingUTF8) : nullptr);
    OwnedString escape(c.escape ? CFStringCreateWithCString(nullptr, c.escape, kCFStringEncodingUTF8) : nullptr);
    OwnedString escaped(CFURLCreateStringByAddingPercentEscapes(nullptr, text, leave, escape, kCFStringEncodingUTF8));
    EXPECT_EQ(Text(escaped), c.expected) << c.text;
  }
  // A character the encoding cannot hold is refused, not dropped.
  OwnedString euro = Str("\xE2\x82\xAC");
  EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes(nullptr, euro, nullptr, nullptr, kCFStringEncodingISOLatin1),
            nullptr);
}

TEST(CFStringPercentEscapes, ReplacesEscapes) {
  struct Case {
    const char* text;
    const char* leave;
    const char* expected;  // "<null>": refused
  };
  // Escapes of characters in the leave set stay as written, so with "/" the %2F remains while %20
  // becomes a space. %FF and %C3 are well-formed escapes but are refused: FF occurs in no UTF-8
  // text, and C3 lacks its second byte.
  const Case cases[] = {
      {"50%25%20off", "", "50% off"},
      {"caf%C3%A9", "", "caf\xC3\xA9"},
      {"caf%c3%a9", "", "caf\xC3\xA9"},
      {"a%2Fb%20c", "/", "a%2Fb c"},
      {"%E2%82%AC%2F", "/", "\xE2\x82\xAC%2F"},
      {"plain", "", "plain"},
      {"bad%2", "", "<null>"},
      {"bad%zz", "", "<null>"},
      {"bad%", "", "<null>"},
      {"invalid%FF", "", "<null>"},
      {"split%C3", "", "<null>"},
  };
  for (const Case& c : cases) {
    // An empty leave set means that no escape is exempt, which differs from the null set tested
    // after the loop.
    OwnedString text = Str(c.text), leave = Str(c.leave);
    OwnedString replaced(CFURLCreateStringByReplacingPercentEscapes(nullptr, text, leave));
    EXPECT_EQ(Text(replaced), c.expected) << c.text;
  }
  // Without a set nothing is replaced.
  OwnedString escaped = Str("a%20b");
  OwnedString same(CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped, nullptr));
  EXPECT_EQ(Text(same), "a%20b");
  // Other encodings read the bytes in that encoding.
  OwnedString latin = Str("caf%E9");
  OwnedString empty = Str("");
  // The byte E9 is é in Latin-1 but an incomplete sequence in UTF-8, so this result depends on the
  // encoding argument. Text then gives the same character as C3 A9.
  OwnedString decoded(
      CFURLCreateStringByReplacingPercentEscapesUsingEncoding(nullptr, latin, empty, kCFStringEncodingISOLatin1));
  EXPECT_EQ(Text(decoded), "caf\xC3\xA9");
}

TEST(CFStringPercentEscapes, EscapingThenReplacingGivesTheTextBack) {
  const char* texts[] = {"50% off", "a b/c?d", "gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80", "%%%"};
  for (const char* t : texts) {
    OwnedString text = Str(t);
    // The percent sign has to be in the escape set for the way back to work: "%%%" becomes
    // "%25%25%25", whereas left as it is it would be read as malformed escapes.
    OwnedString escaped(
        CFURLCreateStringByAddingPercentEscapes(nullptr, text, nullptr, CFSTR("%/?"), kCFStringEncodingUTF8));
    OwnedString back(CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped, CFSTR("")));
    EXPECT_EQ(Text(back), t);
  }
}

}  // namespace
