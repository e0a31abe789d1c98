// The UTF-8 text of CF strings: a lone surrogate cuts the bytes or stands as
// the loss byte, a NUL ends the C-string form, a null text has none.
#include <CoreFoundation/CoreFoundation.h>

#include <CFOwner.h>
#include <CFStringText.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CFStringRef NewUnits(const std::vector<UniChar>& units) {
  return CFStringCreateWithCharacters(nullptr, units.data(), static_cast<CFIndex>(units.size()));
}

TEST(CFStringText, BytesCStringsAndTheirFailures) {
  struct Case {
    std::vector<UniChar> units;
    std::string bytes, substituted, cString;
    bool cStringMade;
  };
  const std::string e_acute = "\xC3\xA9";
  const Case cases[] = {
      {{'a', 0xE9, 'b'}, "a" + e_acute + "b", "a" + e_acute + "b", "a" + e_acute + "b", true},
      {{'a', 0xD800, 'b'}, "a", "a?b", "", false},
      {{'a', 0, 'b'}, std::string("a\0b", 3), std::string("a\0b", 3), "a", true},
      {{}, "", "", "", true},
  };
  for (const Case& c : cases) {
    __CFOwner<CFStringRef> text(NewUnits(c.units));
    EXPECT_EQ(cftext::UTF8(text), c.bytes);
    EXPECT_EQ(cftext::UTF8(text, '?'), c.substituted);
    std::string out = "left over";
    EXPECT_EQ(cftext::CString(text, out), c.cStringMade);
    EXPECT_EQ(out, c.cString);
  }
  std::string out = "left over";
  EXPECT_FALSE(cftext::CString(nullptr, out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(cftext::UTF8(nullptr), "");
}

}  // namespace
