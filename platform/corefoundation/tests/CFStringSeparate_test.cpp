// Separation of strings into arrays and combining arrays into strings.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFStringTestSupport.h"

namespace {

// Splits strings at a separator, joins the pieces again and checks that this restores the text.
// Pieces copies an array into a vector of UTF-8 strings, so that a whole result is compared at
// once; the array keeps ownership of its items. Joining refuses an array holding anything but
// strings, and makes an empty string from an empty array.
std::vector<std::string> Pieces(CFArrayRef array) {
  std::vector<std::string> out;
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
    out.push_back(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
  return out;
}

TEST(CFStringSeparate, KeepsEmptyPieces) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> expected;
  };
  // N separators give N + 1 pieces, so ",a," has three and an empty text has one empty piece.
  // Matching goes from the left: "a---b" is cut at the first "--", leaving "-b". An empty
  // separator cuts nowhere.
  const Case cases[] = {
      {"a,,b", ",", {"a", "", "b"}},      {",a,", ",", {"", "a", ""}},  {"abc", ",", {"abc"}}, {"", ",", {""}},
      {"a--b--c", "--", {"a", "b", "c"}}, {"a---b", "--", {"a", "-b"}}, {"abc", "", {"abc"}},
  };
  for (const Case& c : cases) {
    OwnedString text = Str(c.text), separator = Str(c.separator);
    CFOwned<CFArrayRef> pieces(CFStringCreateArrayBySeparatingStrings(nullptr, text, separator));
    // Stops here on null, because Pieces asks the array for its count.
    ASSERT_NE(pieces.get(), nullptr) << c.text;
    EXPECT_EQ(Pieces(pieces), c.expected) << c.text << " at " << c.separator;
    // Combining with the same separator gives the text back.
    OwnedString combined(CFStringCreateByCombiningStrings(nullptr, pieces, separator));
    if (c.separator[0] != '\0') {
      EXPECT_EQ(Text(combined), c.text);
    }
  }
}

TEST(CFStringSeparate, CombiningNeedsStrings) {
  // kCFNull is a real object that the array can retain, but it is not a string.
  const void* values[] = {CFSTR("a"), kCFNull};
  CFOwned<CFArrayRef> mixed(CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks));
  EXPECT_EQ(CFStringCreateByCombiningStrings(nullptr, mixed, CFSTR(",")), nullptr);
  CFOwned<CFArrayRef> empty(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
  OwnedString nothing(CFStringCreateByCombiningStrings(nullptr, empty, CFSTR(",")));
  EXPECT_EQ(Text(nothing), "");
}

}  // namespace
