// printf-style formatting of strings, with %@ for Core Foundation objects.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>

#include "CFStringTestSupport.h"

namespace {

// Runs printf-style formats through the formatter and compares the results as UTF-8 text. Each
// table row holds a closure that builds its string, because the arguments differ in type and
// number from row to row and cannot be stored as plain data. The loops take ownership of what the
// closure returns, convert it with Text and report a mismatch under the row's name, so a null
// result reads as "<null>". Appending to an existing string and %n are tested outside the tables,
// since they depend on state that a returned string does not show.
struct FormatCase {
  const char* name;
  std::function<CFStringRef()> format;
  const char* expected;
};

// Passes its variadic arguments on as a va_list. The caller owns the returned string. Arguments
// get the default C promotions, so a char or short arrives as int, and each one must have the type
// its conversion reads.
CFStringRef Fmt(CFStringRef format, ...) {
  va_list ap;
  va_start(ap, format);
  CFStringRef s = CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, ap);
  va_end(ap);
  return s;
}

// Ends with a zero unit because %S is given no length. The é is one unit here but two UTF-8 bytes,
// so "%.2S" giving "u" and é shows that the precision counts units and not bytes.
const UniChar kUniText[] = {'u', 0x00E9, 'n', 'i', 0};

// Precision on %s counts bytes of the argument but keeps whole characters: three bytes of "éé"
// hold one é and half of the next, so one é is printed. An unknown conversion is copied as it
// stands and takes no argument, not even for its star, which is why the final %d in "a%kb%*k%d"
// still reads the 1.
TEST(CFStringFormat, Conversions) {
  const FormatCase cases[] = {
      {"plain int", [] { return Fmt(CFSTR("n=%d"), 3); }, "n=3"},
      {"signed and unsigned", [] { return Fmt(CFSTR("%i %u %d"), -5, 4000000000u, INT_MIN); },
       "-5 4000000000 -2147483648"},
      {"width, flags, precision", [] { return Fmt(CFSTR("[%5d][%-5d][%05d][%+d][% d][%.3d]"), 42, 42, 42, 42, 42, 7); },
       "[   42][42   ][00042][+42][ 42][007]"},
      {"hex and octal", [] { return Fmt(CFSTR("%x %X %#x %o %#o"), 255, 255, 255, 8, 8); }, "ff FF 0xff 10 010"},
      {"length modifiers",
       [] {
         // 300 and 70000 do not fit char and short, so they wrap: 300 - 256 = 44 and 70000 - 65536
         // = 4464. The other arguments have exactly the type their modifier reads, since a
         // variadic call does not convert them. The expected ULONG_MAX needs a 64-bit long.
         return Fmt(CFSTR("%hhd %hd %ld %lld %qd %zu %td %jd %lu"), 300, 70000, -1L, LLONG_MAX, -2LL, size_t{7},
                    ptrdiff_t{-8}, intmax_t{9}, ULONG_MAX);
       },
       "44 4464 -1 9223372036854775807 -2 7 -8 9 18446744073709551615"},
      {"unsigned char and short wrap", [] { return Fmt(CFSTR("%hhu %hu %hhx"), 257, 65537, -1); }, "1 1 ff"},
      {"star width and precision", [] { return Fmt(CFSTR("[%*d][%-*d][%.*f]"), 4, 7, 3, 7, 2, 3.14159); },
       "[   7][7  ][3.14]"},
      {"negative star width left-justifies", [] { return Fmt(CFSTR("[%*d]"), -3, 1); }, "[1  ]"},
      {"floating point", [] { return Fmt(CFSTR("%f %.2f %e %E %g %G"), 1.5, 2.345, 12345.678, 0.00012, 0.0001, 1e20); },
       "1.500000 2.35 1.234568e+04 1.200000E-04 0.0001 1E+20"},
      {"long double and hex float", [] { return Fmt(CFSTR("%.1Lf %a"), 2.25L, 1.0); }, "2.2 0x1p+0"},
      {"characters", [] { return Fmt(CFSTR("%c%c%C%C"), 'o', 'k', 0x00E9, 0x20AC); }, "ok\xC3\xA9\xE2\x82\xAC"},
      {"c strings", [] { return Fmt(CFSTR("[%s][%8s][%-4s][%.2s]"), "gr\xC3\xBC\xC3\x9F", "r", "l", "abc"); },
       "[gr\xC3\xBC\xC3\x9F][       r][l   ][ab]"},
      {"precision never cuts a character",
       [] { return Fmt(CFSTR("[%.3s][%.2s]"), "\xC3\xA9\xC3\xA9", "\xF0\x9F\x98\x80"); }, "[\xC3\xA9][]"},
      {"precision over latin1 text", [] { return Fmt(CFSTR("[%.4s]"), "caf\xE9s"); }, "[caf\xC3\xA9]"},
      {"c string that is not utf8 reads as latin1", [] { return Fmt(CFSTR("%s"), "caf\xE9"); }, "caf\xC3\xA9"},
      {"null c string", [] { return Fmt(CFSTR("%s"), static_cast<const char*>(nullptr)); }, "(null)"},
      {"unichar string", [] { return Fmt(CFSTR("%S|%.2S"), kUniText, kUniText); }, "u\xC3\xA9ni|u\xC3\xA9"},
      {"pointer", [] { return Fmt(CFSTR("%p %p"), reinterpret_cast<void*>(0x1234), nullptr); }, "0x1234 0x0"},
      {"percent", [] { return Fmt(CFSTR("100%% sure")); }, "100% sure"},
      {"positional", [] { return Fmt(CFSTR("%2$@ %1$@ %2$@"), CFSTR("world"), CFSTR("hello")); }, "hello world hello"},
      {"positional mixed types", [] { return Fmt(CFSTR("%2$s=%1$d"), 5, "x"); }, "x=5"},
      {"unknown conversion kept", [] { return Fmt(CFSTR("a%kb%*k%d"), 1); }, "a%kb%*k1"},
      {"trailing percent kept", [] { return Fmt(CFSTR("50%")); }, "50%"},
      {"non-ascii format text", [] { return Fmt(CFSTR("\xC3\xA9=%d"), 1); }, "\xC3\xA9=1"},
  };
  for (const FormatCase& c : cases) {
    OwnedString s(c.format());
    EXPECT_EQ(Text(s), c.expected) << c.name;
  }
}

TEST(CFStringFormat, ObjectsPrintTheirDescription) {
  double half = 2.5;
  int seven = 7;
  CFOwned<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberDoubleType, &half));
  CFOwned<CFNumberRef> integer(CFNumberCreate(nullptr, kCFNumberIntType, &seven));
  OwnedMutableString mutable_text = MutableStr("mutable");
  // Closures with [&] borrow the owners above, which therefore have to outlive the loop that calls
  // them.
  const FormatCase cases[] = {
      {"string", [] { return Fmt(CFSTR("<%@>"), CFSTR("text")); }, "<text>"},
      {"mutable string", [&] { return Fmt(CFSTR("<%@>"), mutable_text.get()); }, "<mutable>"},
      {"string width and precision",
       [] { return Fmt(CFSTR("<%6@><%-6@><%.2@>"), CFSTR("ab"), CFSTR("ab"), CFSTR("abc")); }, "<    ab><ab    ><ab>"},
      {"null object", [] { return Fmt(CFSTR("<%@>"), nullptr); }, "<(null)>"},
      {"double number", [&] { return Fmt(CFSTR("%@"), number.get()); }, "2.5"},
      {"integer number", [&] { return Fmt(CFSTR("%@"), integer.get()); }, "7"},
      {"booleans", [] { return Fmt(CFSTR("%@ %@"), kCFBooleanTrue, kCFBooleanFalse); }, "true false"},
  };
  for (const FormatCase& c : cases) {
    OwnedString s(c.format());
    EXPECT_EQ(Text(s), c.expected) << c.name;
  }
}

TEST(CFStringFormat, AppendsToMutableStrings) {
  OwnedMutableString s = MutableStr("x");
  CFStringAppendFormat(s, nullptr, CFSTR("=%d;%@"), 12, CFSTR("y"));
  EXPECT_EQ(Text(s), "x=12;y");
  // The format may be the string itself: it is read before the append.
  CFStringAppendFormat(s, nullptr, s);
  // The text "x=12;y" has no percent sign, so as a format it yields itself and the string doubles.
  EXPECT_EQ(Text(s), "x=12;yx=12;y");
  OwnedString fixed = Str("fixed");
  // The cast only satisfies the parameter type. The object was created immutable, so the append
  // has to leave it alone.
  CFStringAppendFormat(const_cast<CFMutableStringRef>(fixed.get()), nullptr, CFSTR("%d"), 1);
  EXPECT_EQ(Text(fixed), "fixed");
}

TEST(CFStringFormat, PercentNWritesNothing) {
  // A value that %n could not store here: a C printf would write 2, the number of characters
  // before the conversion.
  int written = -1;
  OwnedString s(Fmt(CFSTR("ab%ncd"), &written));
  EXPECT_EQ(Text(s), "abcd");
  EXPECT_EQ(written, -1);
}

}  // namespace
