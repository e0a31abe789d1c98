// Creation, access, constant strings, retain counts and identity of strings.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "CFStringTestSupport.h"

namespace {

// Checks how strings come into being, lend their storage, share objects and count references. Rows
// hold a function that creates or derives a string, and the loops compare the result with the
// expected text, identity or count. Constant strings are one object per text for the whole
// process, whereas the other strings belong to the test that makes them. The threaded tests join
// their workers before reading what those workers wrote.
struct CreationCase {
  const char* name;
  // Returns a reference that the caller owns. The loop passes it to an OwnedString, so a row must
  // not return a borrowed string.
  std::function<CFStringRef()> create;
  std::u16string expected;
};

// The first byte is the length, 5, and no terminator follows the letters.
const UInt8 kPascal[] = {5, 'h', 'e', 'l', 'l', 'o'};
// The last two units are the surrogate pair of U+1F600, so four units make three characters and
// the expected length is 4.
const UniChar kUnits[] = {'a', 0x00E9, 0xD83D, 0xDE00};

TEST(CFStringCreation, MakesTheExpectedText) {
  const CreationCase cases[] = {
      {"utf8 c string", [] { return CFStringCreateWithCString(nullptr, "caf\xC3\xA9", kCFStringEncodingUTF8); },
       u"caf\u00E9"},
      {"latin1 c string", [] { return CFStringCreateWithCString(nullptr, "caf\xE9", kCFStringEncodingISOLatin1); },
       u"caf\u00E9"},
      {"ascii c string", [] { return CFStringCreateWithCString(nullptr, "plain", kCFStringEncodingASCII); }, u"plain"},
      {"empty c string", [] { return CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8); }, u""},
      {"pascal string", [] { return CFStringCreateWithPascalString(nullptr, kPascal, kCFStringEncodingASCII); },
       u"hello"},
      {"characters", [] { return CFStringCreateWithCharacters(nullptr, kUnits, 4); }, u"a\u00E9\U0001F600"},
      {"bytes with embedded zero",
       [] {
         // The length is passed explicitly because a C string would end at the zero byte. The
         // expected text is built with a count for the same reason.
         return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>("a\0b"), 3, kCFStringEncodingUTF8,
                                        false);
       },
       std::u16string(u"a\0b", 3)},
      {"substring",
       [] {
         // The source is released when the lambda returns, so the substring has to stay valid
         // without it. The copy of the mutable string below relies on the same rule.
         OwnedString s = Str("hello world");
         return CFStringCreateWithSubstring(nullptr, s, CFRangeMake(6, 5));
       },
       u"world"},
      {"copy of a mutable string",
       [] {
         OwnedMutableString m = MutableStr("m\xC3\xBC");
         return CFStringCreateCopy(nullptr, m);
       },
       u"m\u00FC"},
  };
  for (const CreationCase& c : cases) {
    OwnedString s(c.create());
    ASSERT_NE(s.get(), nullptr) << c.name;
    EXPECT_EQ(CFGetTypeID(s), CFStringGetTypeID()) << c.name;
    EXPECT_EQ(Units(s), c.expected) << c.name;
    EXPECT_EQ(CFStringGetLength(s), static_cast<CFIndex>(c.expected.size())) << c.name;
  }
}

TEST(CFStringCreation, RefusesInputThatDoesNotDecode) {
  struct Case {
    const char* name;
    const char* bytes;
    CFIndex length;
    CFStringEncoding encoding;
  };
  // One bad sequence refuses the whole input, even after good bytes. 0xE2 0x82 lacks the third
  // byte of the euro sign, 0xC0 0xAF would spell '/' (0x2F) in two bytes, 0xED 0xA0 0x80 would
  // give U+D800, and 0xF4 0x90 0x80 0x80 would give U+110000.
  const Case cases[] = {
      {"lone continuation byte", "a\x80", 2, kCFStringEncodingUTF8},
      {"truncated sequence", "a\xE2\x82", 3, kCFStringEncodingUTF8},
      {"overlong slash", "\xC0\xAF", 2, kCFStringEncodingUTF8},
      {"encoded surrogate", "\xED\xA0\x80", 3, kCFStringEncodingUTF8},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 4, kCFStringEncodingUTF8},
      {"byte 0xFF", "\xFF", 1, kCFStringEncodingUTF8},
      {"high byte in ASCII", "caf\xE9", 4, kCFStringEncodingASCII},
      {"odd UTF-16 length", "abc", 3, kCFStringEncodingUTF16LE},
      {"unknown encoding", "abc", 3, 0x7777},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(c.bytes), c.length, c.encoding, false),
              nullptr)
        << c.name;
  }
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xC3", kCFStringEncodingUTF8), nullptr);
  EXPECT_EQ(CFStringCreateWithCString(nullptr, nullptr, kCFStringEncodingUTF8), nullptr);
  EXPECT_EQ(CFStringCreateWithCharacters(nullptr, nullptr, 3), nullptr);
}

TEST(CFStringCreation, NoCopyWithNullDeallocatorLeavesCallerStorageAlone) {
  // Stack storage: freeing it would be caught by the address sanitizer.
  char text[] = "stack text";
  UniChar units[] = {'u', 'n', 'i', 't', 's'};
  {
    // With kCFAllocatorNull the strings borrow these arrays and never free them. The inner scope
    // destroys the strings while the arrays are still alive, so the last check can see that the
    // text was left as it was.
    OwnedString a(CFStringCreateWithCStringNoCopy(nullptr, text, kCFStringEncodingUTF8, kCFAllocatorNull));
    OwnedString b(CFStringCreateWithCharactersNoCopy(nullptr, units, 5, kCFAllocatorNull));
    OwnedString c(CFStringCreateWithBytesNoCopy(nullptr, reinterpret_cast<const UInt8*>(text), 5,
                                                kCFStringEncodingASCII, false, kCFAllocatorNull));
    EXPECT_EQ(Text(a), "stack text");
    EXPECT_EQ(Text(b), "units");
    EXPECT_EQ(Text(c), "stack");
  }
  EXPECT_STREQ(text, "stack text");
}

TEST(CFStringCreation, NoCopyWithDefaultDeallocatorTakesTheStorage) {
  // The string frees the buffer when it goes away (a leak would be reported).
  char* text = static_cast<char*>(std::malloc(6));
  // Six bytes cover the five letters and the terminator.
  std::memcpy(text, "owned", 6);
  // The default allocator now has the duty of freeing the buffer, so the test must not free it as
  // well.
  OwnedString s(CFStringCreateWithCStringNoCopy(nullptr, text, kCFStringEncodingUTF8, kCFAllocatorDefault));
  EXPECT_EQ(Text(s), "owned");
}

TEST(CFStringAccess, LendsPointersOnlyWhereTheyAreValid) {
  OwnedString ascii = Str("ascii");
  EXPECT_STREQ(CFStringGetCStringPtr(ascii, kCFStringEncodingUTF8), "ascii");
  // Pure ASCII reads the same in every ASCII-compatible encoding.
  EXPECT_STREQ(CFStringGetCStringPtr(ascii, kCFStringEncodingMacRoman), "ascii");
  // UTF-16 spends two bytes on each of these letters, so the single-byte text cannot stand in for
  // it.
  EXPECT_EQ(CFStringGetCStringPtr(ascii, kCFStringEncodingUTF16), nullptr);

  OwnedString latin(CFStringCreateWithCString(nullptr, "caf\xE9", kCFStringEncodingISOLatin1));
  EXPECT_STREQ(CFStringGetCStringPtr(latin, kCFStringEncodingISOLatin1), "caf\xE9");
  // The e-acute is the one byte 0xE9 in Latin 1 but 0xC3 0xA9 in UTF-8, so the pointer lent above
  // would be wrong here.
  EXPECT_EQ(CFStringGetCStringPtr(latin, kCFStringEncodingUTF8), nullptr);

  OwnedMutableString changing = MutableStr("mutable");
  // Refused even for pure ASCII, since a later edit could change or move the text behind a lent
  // pointer.
  EXPECT_EQ(CFStringGetCStringPtr(changing, kCFStringEncodingUTF8), nullptr);

  const UniChar* units = CFStringGetCharactersPtr(latin);
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units[3], 0x00E9);
  OwnedString empty = Str("");
  // Null here does not mean failure: the empty string lends no unit pointer, yet it does lend an
  // empty C string.
  EXPECT_EQ(CFStringGetCharactersPtr(empty), nullptr);
  EXPECT_STREQ(CFStringGetCStringPtr(empty, kCFStringEncodingUTF8), "");
  // Text with a zero byte cannot be lent as a C string.
  OwnedString zero(
      CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>("a\0b"), 3, kCFStringEncodingUTF8, false));
  EXPECT_EQ(CFStringGetCStringPtr(zero, kCFStringEncodingUTF8), nullptr);
}

TEST(CFStringAccess, CharactersAndRanges) {
  OwnedString s = Str("abcdef");
  EXPECT_EQ(CFStringGetCharacterAtIndex(s, 2), 'c');
  // An index equal to the length reads as 0.
  EXPECT_EQ(CFStringGetCharacterAtIndex(s, 6), 0);
  UniChar buffer[3] = {'x', 'x', 'x'};
  CFStringGetCharacters(s, CFRangeMake(3, 3), buffer);
  EXPECT_EQ(buffer[0], 'd');
  EXPECT_EQ(buffer[2], 'f');
  // A range past the end copies nothing.
  UniChar untouched[2] = {'x', 'x'};
  // The range ends at 7 in a string of 6. The 'f' at index 5 exists but is not copied either,
  // because the range is refused as a whole. The substring call below refuses {4, 3} in the same
  // way by returning null.
  CFStringGetCharacters(s, CFRangeMake(5, 2), untouched);
  EXPECT_EQ(untouched[0], 'x');
  EXPECT_EQ(CFStringCreateWithSubstring(nullptr, s, CFRangeMake(4, 3)), nullptr);
}

TEST(CFStringConstant, OneImmortalObjectPerText) {
  CFStringRef a = CFSTR("constant text");
  CFStringRef b = CFSTR("constant text");
  CFStringRef other = CFSTR("other text");
  // This compares addresses, not text: equal literals must yield the very same object.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, other);
  EXPECT_EQ(Text(a), "constant text");
  EXPECT_EQ(Text(CFSTR("gr\xC3\xBC\xC3\x9F")), "gr\xC3\xBC\xC3\x9F");
  // Bytes that are not UTF-8 read as ISO Latin 1, and the lent C string says so.
  CFStringRef latin = CFSTR("caf\xE9");
  EXPECT_EQ(Text(latin), "caf\xC3\xA9");
  EXPECT_EQ(CFStringGetCStringPtr(latin, kCFStringEncodingUTF8), nullptr);
  EXPECT_STREQ(CFStringGetCStringPtr(latin, kCFStringEncodingISOLatin1), "caf\xE9");
  CFIndex count = CFGetRetainCount(a);
  // Two releases without a matching retain would destroy an ordinary string. For a constant they
  // must leave both the count and the text unchanged.
  CFRelease(a);
  CFRelease(a);
  EXPECT_EQ(CFGetRetainCount(a), count);
  EXPECT_EQ(Text(a), "constant text");
  // The copy is the constant itself, so there is nothing to release.
  EXPECT_EQ(CFStringCreateCopy(nullptr, a), a);
}

TEST(CFStringConstant, ThreadsAgreeOnTheObject) {
  constexpr int kThreads = 8;
  constexpr int kTexts = 64;
  // All slots exist before the threads start, and each thread writes only to its own row, so the
  // table needs no lock.
  std::vector<std::vector<CFStringRef>> seen(kThreads, std::vector<CFStringRef>(kTexts));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen] {
      for (int i = 0; i < kTexts; ++i) {
        // 7 and 64 share no factor, so each thread visits all 64 texts once. Thread 0 goes 0, 7,
        // 14 and thread 1 goes 1, 8, 15, so the threads ask for the same texts at different times
        // and any of them may be first to create one.
        std::string text = "threaded constant " + std::to_string((i * 7 + t) % kTexts);
        // The characters passed in die with the local string, while the constant is read after the
        // join, so it needs its own copy of them.
        seen[t][static_cast<size_t>((i * 7 + t) % kTexts)] = __CFStringMakeConstantString(text.c_str());
      }
    });
  }
  for (std::thread& th : threads)
    th.join();
  for (int i = 0; i < kTexts; ++i) {
    for (int t = 1; t < kThreads; ++t)
      EXPECT_EQ(seen[t][i], seen[0][i]) << i;
    EXPECT_EQ(Text(seen[0][i]), "threaded constant " + std::to_string(i));
  }
}

TEST(CFStringRetainCount, IsExactAcrossCreateCopyRetainRelease) {
  struct Case {
    const char* name;
    bool source_mutable;
    std::function<CFStringRef(CFStringRef)> derive;
    bool same_object;
    // 2 when deriving hands back the source with one more retain, 1 when it makes a separate
    // object.
    CFIndex source_count_after;
  };
  // {0, 5} covers all of "count", so the substring is the source retained again, while {1, 2} has
  // to create a new string.
  const Case cases[] = {
      {"copy of immutable", false, [](CFStringRef s) { return CFStringCreateCopy(nullptr, s); }, true, 2},
      {"copy of mutable", true, [](CFStringRef s) { return CFStringCreateCopy(nullptr, s); }, false, 1},
      {"mutable copy", false, [](CFStringRef s) { return CFStringCreateMutableCopy(nullptr, 0, s); }, false, 1},
      {"whole substring", false,
       [](CFStringRef s) { return CFStringCreateWithSubstring(nullptr, s, CFRangeMake(0, CFStringGetLength(s))); },
       true, 2},
      {"part substring", false,
       [](CFStringRef s) { return CFStringCreateWithSubstring(nullptr, s, CFRangeMake(1, 2)); }, false, 1},
      {"retain", false, [](CFStringRef s) { return static_cast<CFStringRef>(CFRetain(s)); }, true, 2},
  };
  for (const Case& c : cases) {
    // Raw references are used so that each retain and release in the loop is explicit and the
    // counts can be followed exactly.
    CFStringRef source = c.source_mutable ? CFStringCreateMutableCopy(nullptr, 0, CFSTR("count"))
                                          : CFStringCreateWithCString(nullptr, "count", kCFStringEncodingUTF8);
    ASSERT_EQ(CFGetRetainCount(source), 1) << c.name;
    CFStringRef derived = c.derive(source);
    ASSERT_NE(derived, nullptr) << c.name;
    EXPECT_EQ(derived == source, c.same_object) << c.name;
    EXPECT_EQ(CFGetRetainCount(source), c.source_count_after) << c.name;
    if (!c.same_object) {
      EXPECT_EQ(CFGetRetainCount(derived), 1) << c.name;
    }
    // Either this takes the shared object from 2 back to 1, or it destroys the separate one. The
    // source count must be 1 both ways.
    CFRelease(derived);
    EXPECT_EQ(CFGetRetainCount(source), 1) << c.name;
    CFRelease(source);
  }
}

TEST(CFStringIdentity, EqualTextGivesEqualHashAndDescription) {
  OwnedString a = Str("same text");
  OwnedMutableString b = MutableStr("same text");
  OwnedString c = StrUnits(u"same text");
  CFStringRef constant = CFSTR("same text");
  // The same text arrives as a mutable string, as UTF-16 units and as a constant. Equal strings
  // must hash alike, or a lookup in a hashed collection would miss them.
  for (CFStringRef other : {static_cast<CFStringRef>(b.get()), c.get(), constant}) {
    EXPECT_TRUE(CFEqual(a, other));
    EXPECT_EQ(CFHash(a), CFHash(other));
  }
  OwnedString different = Str("same texT");
  EXPECT_FALSE(CFEqual(a, different));
  OwnedString description(CFCopyDescription(a));
  EXPECT_EQ(Text(description), "same text");
}

TEST(CFStringThreads, DistinctStringsOnDistinctThreadsAndSharedCounts) {
  OwnedString shared = Str("shared");
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The shared string is captured by reference, so the joins below must finish before it goes
    // out of scope.
    threads.emplace_back([t, &shared, &failures] {
      OwnedMutableString own = MutableStr("");
      for (int i = 0; i < 500; ++i) {
        CFRetain(shared);
        CFStringAppend(own, shared);
        CFRelease(shared);
      }
      // 500 appends of the six letters of "shared" make 3000 units. Workers only count failures,
      // and the main thread checks the total after the joins.
      if (CFStringGetLength(own) != 500 * 6) ++failures;
      (void)t;
    });
  }
  for (std::thread& th : threads)
    th.join();
  EXPECT_EQ(failures.load(), 0);
  // Eight threads have made 4000 balanced pairs of retain and release. If the count were not
  // updated atomically, lost updates could leave it at something other than 1.
  EXPECT_EQ(CFGetRetainCount(shared), 1);
}

}  // namespace
