// Changes to mutable strings: append, insert, delete, replace, find and
// replace, case mapping and trimming.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <functional>

#include "CFStringTestSupport.h"

namespace {

// Applies edits to mutable strings and compares the outcome as UTF-8 text. Each table row starts
// from a fresh string and makes one edit, so rows cannot influence each other. Null, undecodable
// or out-of-range input is expected to leave the text as it was, and so is any edit aimed at an
// immutable string. Find and replace has a table of its own because it also returns how many
// matches it replaced.
struct EditCase {
  const char* name;
  const char* start;
  std::function<void(CFMutableStringRef)> edit;
  const char* expected;
};

// Positions count from zero, and the length itself is a valid place to insert: 2 works in "ab", 3
// does not. A range that runs past the end is refused whole, not clipped, so deleting 100 units
// from index 2 of "abcde" removes nothing. Uppercasing keeps ß instead of widening it to "SS".
// Trimming "ab" removes whole repeats at both ends, two in front and one behind in "ababXabYab",
// and leaves the one inside.
TEST(CFStringMutation, EditsInPlace) {
  const EditCase cases[] = {
      {"append", "ab", [](CFMutableStringRef s) { CFStringAppend(s, CFSTR("cd")); }, "abcd"},
      {"append itself", "ab", [](CFMutableStringRef s) { CFStringAppend(s, s); }, "abab"},
      {"append null", "ab", [](CFMutableStringRef s) { CFStringAppend(s, nullptr); }, "ab"},
      {"append characters", "a",
       [](CFMutableStringRef s) {
         // The count passed with this array is in UTF-16 units, so it is 2 although the text grows
         // by three UTF-8 bytes.
         const UniChar u[] = {0x00E9, 'z'};
         CFStringAppendCharacters(s, u, 2);
       },
       "a\xC3\xA9z"},
      {"append latin1 c string", "",
       [](CFMutableStringRef s) { CFStringAppendCString(s, "\xE9t\xE9", kCFStringEncodingISOLatin1); },
       "\xC3\xA9t\xC3\xA9"},
      {"append invalid utf8 appends nothing", "a",
       [](CFMutableStringRef s) { CFStringAppendCString(s, "\xFF", kCFStringEncodingUTF8); }, "a"},
      {"append pascal string", "x",
       [](CFMutableStringRef s) {
         // The first byte is the length, here 2 for 'y' and 'z', so no terminating NUL is needed.
         const UInt8 p[] = {2, 'y', 'z'};
         CFStringAppendPascalString(s, p, kCFStringEncodingASCII);
       },
       "xyz"},
      {"insert at start", "bc", [](CFMutableStringRef s) { CFStringInsert(s, 0, CFSTR("a")); }, "abc"},
      {"insert at end", "ab", [](CFMutableStringRef s) { CFStringInsert(s, 2, CFSTR("c")); }, "abc"},
      {"insert past end does nothing", "ab", [](CFMutableStringRef s) { CFStringInsert(s, 3, CFSTR("c")); }, "ab"},
      {"insert itself", "ab", [](CFMutableStringRef s) { CFStringInsert(s, 1, s); }, "aabb"},
      {"delete middle", "abcde", [](CFMutableStringRef s) { CFStringDelete(s, CFRangeMake(1, 3)); }, "ae"},
      {"delete past end does nothing", "abcde", [](CFMutableStringRef s) { CFStringDelete(s, CFRangeMake(2, 100)); },
       "abcde"},
      {"replace range", "hello world",
       [](CFMutableStringRef s) { CFStringReplace(s, CFRangeMake(6, 5), CFSTR("there")); }, "hello there"},
      {"replace with empty", "abc", [](CFMutableStringRef s) { CFStringReplace(s, CFRangeMake(1, 1), CFSTR("")); },
       "ac"},
      {"replace all", "abc", [](CFMutableStringRef s) { CFStringReplaceAll(s, CFSTR("xyz")); }, "xyz"},
      {"uppercase", "gr\xC3\xBC\xC3\x9F a\xCF\x89", [](CFMutableStringRef s) { CFStringUppercase(s, nullptr); },
       "GR\xC3\x9C\xC3\x9F A\xCE\xA9"},
      {"lowercase", "\xC3\x80VE \xD0\x90", [](CFMutableStringRef s) { CFStringLowercase(s, nullptr); },
       "\xC3\xa0ve \xD0\xB0"},
      {"capitalize", "hELLO wide-world 2nd", [](CFMutableStringRef s) { CFStringCapitalize(s, nullptr); },
       "Hello Wide-World 2nd"},
      {"trim whitespace", " \t\n text  here \r\n", [](CFMutableStringRef s) { CFStringTrimWhitespace(s); },
       "text  here"},
      {"trim whitespace all blank", "   ", [](CFMutableStringRef s) { CFStringTrimWhitespace(s); }, ""},
      {"trim repeated", "ababXabYab", [](CFMutableStringRef s) { CFStringTrim(s, CFSTR("ab")); }, "XabY"},
  };
  for (const EditCase& c : cases) {
    OwnedMutableString s = MutableStr(c.start);
    c.edit(s);
    EXPECT_EQ(Text(s), c.expected) << c.name;
  }
}

TEST(CFStringMutation, ImmutableStringsAreNeverChanged) {
  OwnedString s = Str("fixed");
  // Casting lets the calls compile but does not change the kind of object, so each edit below must
  // be ignored.
  CFMutableStringRef as_mutable = const_cast<CFMutableStringRef>(s.get());
  CFStringAppend(as_mutable, CFSTR("!"));
  CFStringDelete(as_mutable, CFRangeMake(0, 1));
  CFStringUppercase(as_mutable, nullptr);
  // The range covers the whole text and "f" stands at index 0, so a count of 0 means the change
  // was refused, not that the search found nothing.
  EXPECT_EQ(CFStringFindAndReplace(as_mutable, CFSTR("f"), CFSTR("g"), CFRangeMake(0, 5), 0), 0);
  EXPECT_EQ(Text(s), "fixed");
  CFStringAppend(const_cast<CFMutableStringRef>(CFSTR("constant")), CFSTR("!"));
  EXPECT_EQ(Text(CFSTR("constant")), "constant");
}

TEST(CFStringMutation, FindAndReplaceAnswersTheCount) {
  struct Case {
    const char* text;
    const char* find;
    const char* replacement;
    // Start of the searched range, which runs to the end of the text. With 2, "a.b.c" keeps the
    // dot at index 1 and loses the one at index 3, giving "a.bc".
    CFIndex start;
    CFStringCompareFlags options;
    CFIndex count;
    const char* expected;
  };
  // Matches do not overlap, and inserted text is not searched again. "aaa" holds a single "aa",
  // taken at index 0 going forwards ("ba") and at index 1 going backwards ("ab"). Replacing "ab"
  // by "abab" in "abab" stops after two matches with eight characters.
  const Case cases[] = {
      {"a.b.c", ".", "::", 0, 0, 2, "a::b::c"},
      {"a.b.c", ".", "", 2, 0, 1, "a.bc"},
      {"Foo foo FOO", "foo", "bar", 0, kCFCompareCaseInsensitive, 3, "bar bar bar"},
      {"Foo foo FOO", "foo", "bar", 0, 0, 1, "Foo bar FOO"},
      {"aaa", "aa", "b", 0, 0, 1, "ba"},
      {"aaa", "aa", "b", 0, kCFCompareBackwards, 1, "ab"},
      {"xyz", "q", "r", 0, 0, 0, "xyz"},
      {"abab", "ab", "abab", 0, 0, 2, "abababab"},
      {"50% off", "%", "%25", 0, 0, 1, "50%25 off"},
  };
  for (const Case& c : cases) {
    OwnedMutableString s = MutableStr(c.text);
    OwnedString find = Str(c.find), replacement = Str(c.replacement);
    // The range is worked out from the length before the edit: for "a.b.c" and start 2 it is 5 - 2
    // = 3 units.
    CFIndex count =
        CFStringFindAndReplace(s, find, replacement, CFRangeMake(c.start, CFStringGetLength(s) - c.start), c.options);
    EXPECT_EQ(count, c.count) << c.text << " / " << c.find;
    EXPECT_EQ(Text(s), c.expected) << c.text << " / " << c.find;
  }
}

}  // namespace
