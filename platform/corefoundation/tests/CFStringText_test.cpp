// The text of CF strings: a lone surrogate cuts the bytes, stands as the
// loss byte or fails the whole form, a NUL ends the C-string form, a null
// text has none; another encoding's bytes likewise.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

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
    std::string whole;
    bool wholeMade;
  };
  const std::string aeb =
      "a\xC3\xA9"
      "b";
  const Case cases[] = {
      {{'a', 0xE9, 'b'}, aeb, aeb, aeb, true, aeb, true},
      {{'a', 0xD800, 'b'}, "a", "a?b", "", false, "", false},
      {{'a', 0, 'b'}, std::string("a\0b", 3), std::string("a\0b", 3), "a", true, std::string("a\0b", 3), true},
      {{}, "", "", "", true, "", true},
  };
  for (const Case& c : cases) {
    TRVCFOwner<CFStringRef> text(NewUnits(c.units));
    EXPECT_EQ(cftext::UTF8(text), c.bytes);
    EXPECT_EQ(cftext::UTF8(text, '?'), c.substituted);
    std::string out = "left over";
    EXPECT_EQ(cftext::CString(text, out), c.cStringMade);
    EXPECT_EQ(out, c.cString);
    out = "left over";
    EXPECT_EQ(cftext::UTF8(text, out), c.wholeMade);
    EXPECT_EQ(out, c.whole);
  }
  std::string out = "left over";
  EXPECT_FALSE(cftext::CString(nullptr, out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(cftext::UTF8(nullptr), "");
  out = "left over";
  EXPECT_FALSE(cftext::UTF8(nullptr, out));
  EXPECT_EQ(out, "");
}

// Another encoding: its own bytes, a character it lacks cut or substituted.
TEST(CFStringText, BytesInAnotherEncoding) {
  TRVCFOwner<CFStringRef> text(NewUnits({'a', 0xE9, 0x4E2D, 'b'}));
  EXPECT_EQ(cftext::Bytes(text, kCFStringEncodingMacRoman, '?'), "a\x8E?b");
  EXPECT_EQ(cftext::Bytes(text, kCFStringEncodingMacRoman), "a\x8E");
  EXPECT_EQ(cftext::Bytes(nullptr, kCFStringEncodingMacRoman, '?'), "");
}

}  // namespace
