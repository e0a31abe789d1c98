// Conversion of strings to and from bytes in every supported encoding.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFStringTestSupport.h"

namespace {

// Checks conversion between strings and bytes: exact round trips, byte order marks, characters an
// encoding cannot hold, short buffers and charset names. Expected bytes are written out with
// Bytes, and External returns what a string converts to as a vector, so the two can be compared
// directly. Encoding and decoding are mostly checked against fixed bytes and not just against each
// other, which keeps two matching errors from cancelling out. The tests share these two helpers
// but no state.
std::vector<UInt8> Bytes(std::initializer_list<int> values) {
  std::vector<UInt8> out;
  for (int v : values)
    out.push_back(static_cast<UInt8>(v));
  return out;
}

// With a loss byte of 0 a character that does not fit makes the conversion fail. Any other value
// is written in its place.
std::vector<UInt8> External(CFStringRef s, CFStringEncoding encoding, UInt8 loss = 0) {
  CFOwned<CFDataRef> data(CFStringCreateExternalRepresentation(nullptr, s, encoding, loss));
  // A refused conversion becomes an empty vector, so the caller cannot tell it from a conversion
  // that produced no bytes.
  if (data.get() == nullptr) return {};
  const UInt8* p = CFDataGetBytePtr(data);
  // The bytes are copied out because the data object is released on return.
  return std::vector<UInt8>(p, p + CFDataGetLength(data));
}

TEST(CFStringEncodings, RoundTripsThroughBytes) {
  struct Case {
    const char* name;
    std::u16string text;
    CFStringEncoding encoding;
    std::vector<UInt8> bytes;
  };
  const Case cases[] = {
      {"utf8", u"a\u00E9\u20AC\U0001F600", kCFStringEncodingUTF8,
       Bytes({'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80})},
      {"ascii", u"plain", kCFStringEncodingASCII, Bytes({'p', 'l', 'a', 'i', 'n'})},
      {"latin1", u"\u00E9\u00FF\u00A0", kCFStringEncodingISOLatin1, Bytes({0xE9, 0xFF, 0xA0})},
      {"macroman letters", u"\u00C4\u00E9\u00FC\u00DF", kCFStringEncodingMacRoman, Bytes({0x80, 0x8E, 0x9F, 0xA7})},
      {"macroman symbols", u"\u2020\u2122\u03C0\u20AC\uF8FF\u02C7", kCFStringEncodingMacRoman,
       Bytes({0xA0, 0xAA, 0xB9, 0xDB, 0xF0, 0xFF})},
      {"windows latin1", u"\u20AC\u2019\u0160\u00E9", kCFStringEncodingWindowsLatin1, Bytes({0x80, 0x92, 0x8A, 0xE9})},
      {"utf16be", u"A\u00E9\U0001F600", kCFStringEncodingUTF16BE, Bytes({0, 'A', 0, 0xE9, 0xD8, 0x3D, 0xDE, 0x00})},
      {"utf16le", u"A\u00E9", kCFStringEncodingUTF16LE, Bytes({'A', 0, 0xE9, 0})},
      {"utf32be", u"A\U0001F600", kCFStringEncodingUTF32BE, Bytes({0, 0, 0, 'A', 0, 1, 0xF6, 0})},
      {"utf32le", u"A", kCFStringEncodingUTF32LE, Bytes({'A', 0, 0, 0})},
  };
  for (const Case& c : cases) {
    OwnedString s = StrUnits(c.text);
    CFIndex length = CFStringGetLength(s);
    CFIndex needed = -1;
    // A null buffer only measures: the result counts the UTF-16 units converted and needed
    // receives the bytes. The utf8 row has 5 units and needs 1 + 2 + 3 + 4 = 10 bytes.
    EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, length), c.encoding, 0, false, nullptr, 0, &needed), length) << c.name;
    std::vector<UInt8> bytes(static_cast<size_t>(needed));
    CFIndex used = -1;
    EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, length), c.encoding, 0, false, bytes.data(), needed, &used), length)
        << c.name;
    EXPECT_EQ(used, needed) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
    // Decoding starts from the expected bytes, not from those just produced, so it is tested
    // independently of the encoder.
    OwnedString back(
        CFStringCreateWithBytes(nullptr, c.bytes.data(), static_cast<CFIndex>(c.bytes.size()), c.encoding, false));
    ASSERT_NE(back.get(), nullptr) << c.name;
    EXPECT_EQ(Units(back), c.text) << c.name;
    EXPECT_TRUE(CFStringIsEncodingAvailable(c.encoding)) << c.name;
  }
}

TEST(CFStringEncodings, EveryByteOfTheEightBitEncodingsSurvives) {
  for (CFStringEncoding encoding :
       {kCFStringEncodingMacRoman, kCFStringEncodingISOLatin1, kCFStringEncodingWindowsLatin1}) {
    std::vector<UInt8> all;
    // Zero is left out, which gives the 255 bytes passed below. Windows-1252 assigns no character
    // to a few values such as 0x81, but they have to survive the round trip too.
    for (int b = 1; b < 256; ++b)
      all.push_back(static_cast<UInt8>(b));
    OwnedString s(CFStringCreateWithBytes(nullptr, all.data(), 255, encoding, false));
    ASSERT_NE(s.get(), nullptr) << encoding;
    EXPECT_EQ(External(s, encoding), all) << encoding;
  }
}

TEST(CFStringEncodings, UTF16ExternalRepresentationCarriesAByteOrderMark) {
  OwnedString s = StrUnits(u"h\u00E9");
  std::vector<UInt8> external = External(s, kCFStringEncodingUTF16);
  // Two bytes of mark and two for each of the two units make 6.
  ASSERT_EQ(external.size(), 6u);
  // Whichever order is written, the mark says which.
  bool little = external[0] == 0xFF && external[1] == 0xFE;
  bool big = external[0] == 0xFE && external[1] == 0xFF;
  EXPECT_TRUE(little || big);
  CFOwned<CFDataRef> data(CFDataCreate(nullptr, external.data(), static_cast<CFIndex>(external.size())));
  // Decoding uses up the mark, so the text comes back as two units without a leading U+FEFF.
  OwnedString back(CFStringCreateFromExternalRepresentation(nullptr, data, kCFStringEncodingUTF16));
  EXPECT_EQ(Units(back), u"h\u00E9");

  struct Case {
    const char* name;
    std::vector<UInt8> bytes;
    bool external;
    std::u16string expected;
  };
  const Case cases[] = {
      {"big-endian mark", Bytes({0xFE, 0xFF, 0, 'A'}), true, u"A"},
      {"little-endian mark", Bytes({0xFF, 0xFE, 'A', 0}), true, u"A"},
      {"unmarked external is big-endian", Bytes({0, 'A'}), true, u"A"},
      {"utf32 mark", Bytes({0xFF, 0xFE, 0, 0, 'Z', 0, 0, 0}), true, u"Z"},
  };
  for (const Case& c : cases) {
    // The size picks the encoding, which works because the UTF-32 row is the only one with 8
    // bytes. A UTF-16 row of that size would be decoded as UTF-32.
    CFStringEncoding encoding = c.bytes.size() == 8 ? kCFStringEncodingUTF32 : kCFStringEncodingUTF16;
    OwnedString decoded(
        CFStringCreateWithBytes(nullptr, c.bytes.data(), static_cast<CFIndex>(c.bytes.size()), encoding, c.external));
    EXPECT_EQ(Units(decoded), c.expected) << c.name;
  }
  // A UTF-8 external representation loses its mark; plain UTF-8 bytes keep it as text.
  const UInt8 marked[] = {0xEF, 0xBB, 0xBF, 'x'};
  OwnedString external_utf8(CFStringCreateWithBytes(nullptr, marked, 4, kCFStringEncodingUTF8, true));
  OwnedString plain_utf8(CFStringCreateWithBytes(nullptr, marked, 4, kCFStringEncodingUTF8, false));
  EXPECT_EQ(Units(external_utf8), u"x");
  EXPECT_EQ(Units(plain_utf8), u"\uFEFFx");
}

TEST(CFStringEncodings, UnrepresentableCharacterIsReportedNotDropped) {
  struct Case {
    const char* name;
    std::u16string text;
    CFStringEncoding encoding;
  };
  const Case cases[] = {
      {"euro in latin1", u"a\u20ACb", kCFStringEncodingISOLatin1},
      {"e acute in ascii", u"a\u00E9b", kCFStringEncodingASCII},
      {"cyrillic in macroman", u"a\u0416b", kCFStringEncodingMacRoman},
      {"cyrillic in windows latin1", u"a\u0416b", kCFStringEncodingWindowsLatin1},
      {"lone surrogate in utf8", std::u16string(u"a") + char16_t(0xD800) + u"b", kCFStringEncodingUTF8},
  };
  for (const Case& c : cases) {
    OwnedString s = StrUnits(c.text);
    // Conversion stops before the character.
    UInt8 buffer[16];
    CFIndex used = -1;
    // One unit is converted and one byte written, since 'a' takes a single byte in all of these
    // encodings.
    EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 3), c.encoding, 0, false, buffer, sizeof buffer, &used), 1) << c.name;
    EXPECT_EQ(used, 1) << c.name;
    // The C string conversion fails; the external representation is refused.
    char text[16] = "untouched";
    EXPECT_FALSE(CFStringGetCString(s, text, sizeof text, c.encoding)) << c.name;
    EXPECT_EQ(External(s, c.encoding), std::vector<UInt8>()) << c.name;
    // With a loss byte the character is replaced, one for one.
    EXPECT_EQ(External(s, c.encoding, '?'), Bytes({'a', '?', 'b'})) << c.name;
  }
}

TEST(CFStringEncodings, CStringsAndPascalStrings) {
  OwnedString s = Str("gr\xC3\xBC\xC3\x9F");
  char utf8[16];
  ASSERT_TRUE(CFStringGetCString(s, utf8, sizeof utf8, kCFStringEncodingUTF8));
  EXPECT_STREQ(utf8, "gr\xC3\xBC\xC3\x9F");
  char latin1[5];
  // Four letters and the terminator fill the five bytes exactly.
  ASSERT_TRUE(CFStringGetCString(s, latin1, sizeof latin1, kCFStringEncodingISOLatin1));
  EXPECT_STREQ(latin1, "gr\xFC\xDF");
  // Exactly one byte too small for the terminator.
  char small[4];
  EXPECT_FALSE(CFStringGetCString(s, small, sizeof small, kCFStringEncodingISOLatin1));
  unsigned char pascal[8];
  ASSERT_TRUE(CFStringGetPascalString(s, pascal, sizeof pascal, kCFStringEncodingMacRoman));
  // The first byte holds the length, so the letters start at index 1 and the third one, u-umlaut,
  // sits at index 3.
  EXPECT_EQ(pascal[0], 4);
  EXPECT_EQ(pascal[3], 0x9F);  // u-umlaut in MacRoman
  // A single UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair needs 4 for its two
  // units, so 4 units are bounded by 12. The figure leaves no room for a terminator.
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(4, kCFStringEncodingUTF8), 12);
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(4, kCFStringEncodingUTF16), 8);
}

TEST(CFStringEncodings, BytesStopAtAWholeCharacterWhenTheBufferIsFull) {
  OwnedString s = StrUnits(u"a\u00E9\U0001F600");
  UInt8 buffer[4];
  CFIndex used = -1;
  // 'a' and the two bytes of e-acute fit, the four-byte character does not.
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 4), kCFStringEncodingUTF8, 0, false, buffer, 4, &used), 2);
  // The fourth byte of the buffer stays unused. The 2 units reported above tell a caller where to
  // resume, here at the surrogate pair.
  EXPECT_EQ(used, 3);
}

TEST(CFStringEncodings, NamesMapBothWays) {
  struct Case {
    CFStringEncoding encoding;
    const char* iana;
  };
  const Case cases[] = {{kCFStringEncodingUTF8, "utf-8"},
                        {kCFStringEncodingASCII, "us-ascii"},
                        {kCFStringEncodingISOLatin1, "iso-8859-1"},
                        {kCFStringEncodingMacRoman, "macintosh"},
                        {kCFStringEncodingWindowsLatin1, "windows-1252"},
                        {kCFStringEncodingUTF16, "utf-16"},
                        {kCFStringEncodingUTF16BE, "utf-16be"},
                        {kCFStringEncodingUTF16LE, "utf-16le"}};
  for (const Case& c : cases) {
    // The name is lent, not owned, so it is not wrapped for release. The expected names are lower
    // case, while the lookup further down also accepts "UTF-8".
    EXPECT_EQ(Text(CFStringConvertEncodingToIANACharSetName(c.encoding)), c.iana);
    OwnedString name = Str(c.iana);
    EXPECT_EQ(CFStringConvertIANACharSetNameToEncoding(name), c.encoding) << c.iana;
    EXPECT_NE(CFStringGetNameOfEncoding(c.encoding), nullptr) << c.iana;
  }
  OwnedString upper = Str("UTF-8");
  EXPECT_EQ(CFStringConvertIANACharSetNameToEncoding(upper), kCFStringEncodingUTF8);
  OwnedString unknown = Str("klingon");
  // An unknown name gives kCFStringEncodingInvalidId, whereas an unknown encoding in the other
  // direction gives null.
  EXPECT_EQ(CFStringConvertIANACharSetNameToEncoding(unknown), kCFStringEncodingInvalidId);
  // Having a constant for an encoding does not mean that it can be converted.
  EXPECT_FALSE(CFStringIsEncodingAvailable(kCFStringEncodingNextStepLatin));
  EXPECT_EQ(CFStringConvertEncodingToIANACharSetName(0x7777), nullptr);
}

}  // namespace
