// Comparison, prefixes and suffixes, search and the leading numbers of strings.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include "CFStringTestSupport.h"

namespace {

// Checks comparison, affixes, searching and number parsing by running small tables of inputs
// through the CFString functions and naming the failing row in the message. The strings are built
// by Str from UTF-8 text and stay in local wrappers, so no state passes from one test to the next.
// Comparisons are tried in both directions. The table of searches checks the returned flag first
// and the output range only after a match.
TEST(CFStringCompare, OrdersByOptions) {
  struct Case {
    const char* a;
    const char* b;
    CFStringCompareFlags options;
    // The enumerators are -1, 0 and 1, which is what lets the loop negate this value for the
    // swapped order.
    CFComparisonResult expected;
  };
  // Literally "file10" sorts before "file2", because at index 4 '1' is below '2'. With
  // kCFCompareNumerically the digits are read as 10 and 2, which reverses the order, and "a007"
  // equals "a7" because leading zeros add nothing to the value.
  const Case cases[] = {
      // Literal: by UTF-16 unit, so upper case sorts before lower case.
      {"B", "a", 0, kCFCompareLessThan},
      {"a", "b", 0, kCFCompareLessThan},
      {"B", "b", 0, kCFCompareLessThan},
      {"abc", "abc", 0, kCFCompareEqualTo},
      {"ab", "abc", 0, kCFCompareLessThan},
      {"", "a", 0, kCFCompareLessThan},
      {"\xC3\xA9", "z", 0, kCFCompareGreaterThan},
      {"file10", "file2", 0, kCFCompareLessThan},
      // Ignoring case.
      {"B", "a", kCFCompareCaseInsensitive, kCFCompareGreaterThan},
      {"HeLLo", "hello", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {"abc", "ABD", kCFCompareCaseInsensitive, kCFCompareLessThan},
      // Numerically.
      {"file2", "file10", kCFCompareNumerically, kCFCompareLessThan},
      {"file10", "file10", kCFCompareNumerically, kCFCompareEqualTo},
      {"v1.9", "v1.10", kCFCompareNumerically, kCFCompareLessThan},
      {"a007", "a7", kCFCompareNumerically, kCFCompareEqualTo},
      {"x100y", "x99z", kCFCompareNumerically, kCFCompareGreaterThan},
      {"File2", "file10", kCFCompareNumerically | kCFCompareCaseInsensitive, kCFCompareLessThan},
  };
  for (const Case& c : cases) {
    OwnedString a = Str(c.a), b = Str(c.b);
    EXPECT_EQ(CFStringCompare(a, b, c.options), c.expected) << c.a << " vs " << c.b << " options " << c.options;
    // Swapping the strings swaps the answer.
    EXPECT_EQ(CFStringCompare(b, a, c.options), static_cast<CFComparisonResult>(-c.expected)) << c.b << " vs " << c.a;
  }
}

TEST(CFStringCompare, RangeAndAffixes) {
  OwnedString s = Str("prefix-body-suffix");
  OwnedString body = Str("body");
  // The range applies to the first string only: "prefix-" takes 7 units, so {7, 4} selects "body",
  // which is compared with the whole second string.
  EXPECT_EQ(CFStringCompareWithOptions(s, body, CFRangeMake(7, 4), 0), kCFCompareEqualTo);
  struct Case {
    const char* text;
    bool prefix, suffix;
  };
  // The full text counts as its own prefix and suffix, while an empty affix is expected to match
  // neither end.
  const Case cases[] = {{"prefix", true, false},  {"suffix", false, true}, {"prefix-body-suffix", true, true},
                        {"PREFIX", false, false}, {"", false, false},      {"prefix-body-suffix!", false, false}};
  for (const Case& c : cases) {
    OwnedString affix = Str(c.text);
    EXPECT_EQ(CFStringHasPrefix(s, affix), c.prefix) << c.text;
    EXPECT_EQ(CFStringHasSuffix(s, affix), c.suffix) << c.text;
  }
}

TEST(CFStringFind, HonoursRangeCaseDirectionAndAnchor) {
  struct Case {
    const char* text;
    const char* find;
    CFRange range;  // length -1: to the end
    CFStringCompareFlags options;
    CFIndex expected;  // kCFNotFound when absent
  };
  // Expected locations count from the start of the text, not of the range: {2, -1} on "abcabc"
  // becomes {2, 4} and the match is still reported at 4. A match must lie wholly inside the range,
  // so {0, 2} misses the "bc" at 1. Anchoring pins the match to the start of the range, or to its
  // end when combined with backwards.
  const Case cases[] = {
      {"abcabc", "bc", {0, -1}, 0, 1},
      {"abcabc", "bc", {0, -1}, kCFCompareBackwards, 4},
      {"abcabc", "bc", {2, -1}, 0, 4},
      {"abcabc", "bc", {0, 2}, 0, kCFNotFound},
      {"abcabc", "BC", {0, -1}, 0, kCFNotFound},
      {"abcabc", "BC", {0, -1}, kCFCompareCaseInsensitive, 1},
      {"abcabc", "ab", {0, -1}, kCFCompareAnchored, 0},
      {"abcabc", "bc", {0, -1}, kCFCompareAnchored, kCFNotFound},
      {"abcabc", "bc", {0, -1}, kCFCompareAnchored | kCFCompareBackwards, 4},
      {"abcabc", "ab", {0, -1}, kCFCompareAnchored | kCFCompareBackwards, kCFNotFound},
      {"abc", "", {0, -1}, 0, kCFNotFound},
      {"", "a", {0, -1}, 0, kCFNotFound},
      {"ab", "abc", {0, -1}, 0, kCFNotFound},
      {"a,,b", ",", {0, -1}, kCFCompareBackwards, 2},
  };
  for (const Case& c : cases) {
    OwnedString text = Str(c.text), find = Str(c.find);
    CFRange range = c.range;
    if (range.length < 0) range.length = CFStringGetLength(text) - range.location;
    // This value is neither kCFNotFound nor a possible match, so a search that returns true
    // without filling in the range fails the checks below.
    CFRange result = CFRangeMake(-7, -7);
    Boolean found = CFStringFindWithOptions(text, find, range, c.options, &result);
    EXPECT_EQ(found, c.expected != kCFNotFound) << c.text << " / " << c.find << " options " << c.options;
    if (found) {
      EXPECT_EQ(result.location, c.expected) << c.text << " / " << c.find << " options " << c.options;
      EXPECT_EQ(result.length, CFStringGetLength(find));
    }
  }
  OwnedString text = Str("hello"), missing = Str("x");
  // This call has no Boolean result, so absence shows only as location kCFNotFound with length 0.
  CFRange none = CFStringFind(text, missing, 0);
  EXPECT_EQ(none.location, kCFNotFound);
  EXPECT_EQ(none.length, 0);
  // A search range outside the string finds nothing.
  OwnedString l = Str("l");
  // The range ends at 13 in a string of 5. There is an "l" at index 3, so the range must be
  // refused as a whole and not clipped. The result pointer may be null when only the answer
  // matters.
  EXPECT_FALSE(CFStringFindWithOptions(text, l, CFRangeMake(3, 10), 0, nullptr));
}

TEST(CFStringFind, CollectsEveryMatch) {
  OwnedString text = Str("one, two, three");
  OwnedString comma = Str(", ");
  CFOwned<CFArrayRef> found(
      CFStringCreateArrayWithFindResults(nullptr, text, comma, CFRangeMake(0, CFStringGetLength(text)), 0));
  ASSERT_NE(found.get(), nullptr);
  ASSERT_EQ(CFArrayGetCount(found), 2);
  // The array holds pointers to CFRange values, which must not be used after the array is
  // released.
  const CFRange* first = static_cast<const CFRange*>(CFArrayGetValueAtIndex(found, 0));
  const CFRange* second = static_cast<const CFRange*>(CFArrayGetValueAtIndex(found, 1));
  EXPECT_EQ(first->location, 3);
  EXPECT_EQ(second->location, 8);
  OwnedString absent = Str(";");
  // No match gives null and not an empty array, so a caller has to test the result before counting
  // it.
  EXPECT_EQ(CFStringCreateArrayWithFindResults(nullptr, text, absent, CFRangeMake(0, CFStringGetLength(text)), 0),
            nullptr);
}

TEST(CFStringNumbers, ReadTheLeadingNumber) {
  struct Case {
    const char* text;
    SInt32 int_value;
    double double_value;
  };
  // The two readings stop at different places: in "2.5e3x" the integer ends at the point and gives
  // 2, while the double takes the exponent and gives 2500. An exponent without digits is ignored,
  // "0x1F" yields just its leading zero, and integers out of range are clamped to the SInt32
  // limits.
  const Case cases[] = {
      {"42", 42, 42.0},
      {"  -17 apples", -17, -17.0},
      {"+3.75", 3, 3.75},
      {"2.5e3x", 2, 2500.0},
      {"1e", 1, 1.0},
      {"abc", 0, 0.0},
      {"", 0, 0.0},
      {"0x1F", 0, 0.0},
      {"3,5", 3, 3.0},  // the decimal point is '.', whatever the process locale
      {"99999999999", INT32_MAX, 99999999999.0},
      {"-99999999999", INT32_MIN, -99999999999.0},
  };
  for (const Case& c : cases) {
    OwnedString s = Str(c.text);
    EXPECT_EQ(CFStringGetIntValue(s), c.int_value) << c.text;
    EXPECT_DOUBLE_EQ(CFStringGetDoubleValue(s), c.double_value) << c.text;
  }
}

}  // namespace
