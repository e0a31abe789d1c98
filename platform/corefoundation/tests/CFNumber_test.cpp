/*
 * Checks how number objects store, convert, compare, hash and print values, and how the two
 * boolean constants behave. The tables keep values as long double: Make casts one to the C type
 * that belongs to a number type and creates the object, and ReadAs reads an object back in a
 * requested type and widens it again. Both switches must pair each type with the same C type,
 * because the library moves raw bytes through an untyped pointer. The 64-bit limits pass through
 * exactly only where long double has at least 64 bits of precision, as on x86.
 */
#include <CoreFoundation/CFNumber.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "CFContainerTestSupport.h"

using cftest::Describe;
using cftest::Owned;

namespace {

// NaN is never equal to itself with ==, so the tests use isnan or compare number objects.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A number of the given type holding the value (cast to that C type).
Owned<CFNumberRef> Make(CFNumberType type, long double v) {
  // The cast gives the bytes the size and form that the type promises. A value must fit its type,
  // since casting NaN or an out-of-range value to an integer is undefined. The default serves the
  // double types; a new integer type needs its own case, or it would be handed a double.
  switch (type) {
    case kCFNumberSInt8Type:
      return cftest::Num(type, static_cast<int8_t>(v));
    case kCFNumberCharType:
      return cftest::Num(type, static_cast<char>(v));
    case kCFNumberSInt16Type:
      return cftest::Num(type, static_cast<int16_t>(v));
    case kCFNumberShortType:
      return cftest::Num(type, static_cast<short>(v));
    case kCFNumberSInt32Type:
      return cftest::Num(type, static_cast<int32_t>(v));
    case kCFNumberIntType:
      return cftest::Num(type, static_cast<int>(v));
    case kCFNumberSInt64Type:
      return cftest::Num(type, static_cast<int64_t>(v));
    case kCFNumberLongType:
      return cftest::Num(type, static_cast<long>(v));
    case kCFNumberLongLongType:
      return cftest::Num(type, static_cast<long long>(v));
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
      return cftest::Num(type, static_cast<CFIndex>(v));
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      return cftest::Num(type, static_cast<float>(v));
    default:
      return cftest::Num(type, static_cast<double>(v));
  }
}

// T must have the size of the type, because the value is written through a pointer to v. The flag
// tells whether the conversion lost nothing, not whether a value was written: 2.5 read as int
// gives 2 and false. If nothing is written, the result is 0.
template <class T>
long double Read(CFNumberRef n, CFNumberType type, bool* ok) {
  T v{};
  *ok = CFNumberGetValue(n, type, &v);
  return static_cast<long double>(v);
}

// The number read as the C type of `type`, widened for comparison.
long double ReadAs(CFNumberRef n, CFNumberType type, bool* ok) {
  // Same pairing as in Make, with the double types again in the default.
  switch (type) {
    case kCFNumberSInt8Type:
      return Read<int8_t>(n, type, ok);
    case kCFNumberCharType:
      return Read<char>(n, type, ok);
    case kCFNumberSInt16Type:
      return Read<int16_t>(n, type, ok);
    case kCFNumberShortType:
      return Read<short>(n, type, ok);
    case kCFNumberSInt32Type:
      return Read<int32_t>(n, type, ok);
    case kCFNumberIntType:
      return Read<int>(n, type, ok);
    case kCFNumberSInt64Type:
      return Read<int64_t>(n, type, ok);
    case kCFNumberLongType:
      return Read<long>(n, type, ok);
    case kCFNumberLongLongType:
      return Read<long long>(n, type, ok);
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
      return Read<CFIndex>(n, type, ok);
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      return Read<float>(n, type, ok);
    default:
      return Read<double>(n, type, ok);
  }
}

// One row: value is stored as the type in from and read as the type in to. The expected result is
// checked even when the conversion is lossy.
struct Conversion {
  // Also becomes the test name, so names must still differ once their punctuation is replaced.
  const char* name;
  CFNumberType from;
  long double value;
  CFNumberType to;
  long double expected;
  // What the read has to report: true only if the value survived unchanged.
  bool exact;
};

// Floating values going to integers are cut toward zero and clamped to the range, with NaN giving
// 0. Integers going to narrower integers keep their low bits instead: 70000 - 65536 is 4464.
// Integers with too many bits for a floating type are rounded: 2^53 + 1 lies halfway between two
// doubles and goes to the even one, 2^53.
const Conversion kConversions[] = {
    {"fraction cut off", kCFNumberFloat64Type, 2.5, kCFNumberIntType, 2, false},
    {"negative fraction cut toward zero", kCFNumberDoubleType, -2.5, kCFNumberSInt32Type, -2, false},
    {"integral double", kCFNumberFloat64Type, 2.0, kCFNumberSInt8Type, 2, true},
    {"double above 8-bit range clamps", kCFNumberFloat64Type, 300.0, kCFNumberSInt8Type, 127, false},
    {"double below 64-bit range clamps", kCFNumberFloat64Type, -1e20, kCFNumberSInt64Type,
     static_cast<long double>(INT64_MIN), false},
    {"2^63 clamps to the 64-bit maximum", kCFNumberFloat64Type, 9223372036854775808.0, kCFNumberSInt64Type,
     static_cast<long double>(INT64_MAX), false},
    {"NaN as integer", kCFNumberFloat64Type, kNaN, kCFNumberSInt32Type, 0, false},
    {"double too large for float", kCFNumberFloat64Type, 1e300, kCFNumberFloat32Type, kInf, false},
    {"0.1 loses bits as float", kCFNumberFloat64Type, 0.1, kCFNumberFloat32Type, static_cast<float>(0.1), false},
    {"0.5 is exact as float", kCFNumberFloat64Type, 0.5, kCFNumberFloatType, 0.5, true},
    {"float widens exactly", kCFNumberFloat32Type, 1.5, kCFNumberFloat64Type, 1.5, true},
    {"32-bit into 16-bit keeps the low bits", kCFNumberSInt32Type, 70000, kCFNumberSInt16Type, 4464, false},
    {"negative widens", kCFNumberSInt32Type, -1, kCFNumberSInt64Type, -1, true},
    {"unsigned byte bits read back", kCFNumberSInt8Type, -56, kCFNumberSInt8Type, -56, true},
    {"2^53+1 is not a double", kCFNumberSInt64Type, 9007199254740993.0L, kCFNumberFloat64Type, 9007199254740992.0,
     false},
    {"2^24+1 is not a float", kCFNumberSInt64Type, 16777217, kCFNumberFloat32Type, 16777216, false},
    {"small integer as double", kCFNumberLongLongType, 123, kCFNumberDoubleType, 123, true},
    {"char as int", kCFNumberCharType, 65, kCFNumberIntType, 65, true},
    {"8-bit minimum as short", kCFNumberSInt8Type, -128, kCFNumberShortType, -128, true},
    {"CGFloat as CFIndex", kCFNumberCGFloatType, 3.75, kCFNumberCFIndexType, 3, false},
    {"64-bit maximum as double rounds", kCFNumberSInt64Type, static_cast<long double>(INT64_MAX), kCFNumberFloat64Type,
     9223372036854775808.0, false},
    {"long as NSInteger", kCFNumberLongType, -5, kCFNumberNSIntegerType, -5, true},
};

class NumberConversion : public ::testing::TestWithParam<Conversion> {};

TEST_P(NumberConversion, StoresNearestAndReportsLoss) {
  const Conversion& c = GetParam();
  Owned<CFNumberRef> n = Make(c.from, c.value);
  ASSERT_NE(n.get(), nullptr);
  // Starts as the opposite of the expected answer, so the check passes only if the read really
  // sets it.
  bool ok = !c.exact;
  long double got = ReadAs(n, c.to, &ok);
  EXPECT_EQ(ok, c.exact);
  // Compares exactly, with no tolerance. A row could not expect NaN here, as it would never match.
  EXPECT_EQ(got, c.expected);
}

// Test names may hold only letters, digits and underscores, so "2^53+1 is not a double" becomes
// "2_53_1_is_not_a_double".
INSTANTIATE_TEST_SUITE_P(Table, NumberConversion, ::testing::ValuesIn(kConversions), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// A number reports the fixed-width type it is stored as, not the one it was created with: int
// comes back as SInt32. The 8 bytes for long and CFIndex and the double behind CGFloat hold for
// 64-bit platforms.
TEST(CFNumber, StorageTypeSizeAndFloatness) {
  struct Row {
    CFNumberType created;
    CFNumberType stored;
    CFIndex size;
    bool isFloat;
  };
  const Row rows[] = {
      {kCFNumberCharType, kCFNumberSInt8Type, 1, false},       {kCFNumberShortType, kCFNumberSInt16Type, 2, false},
      {kCFNumberIntType, kCFNumberSInt32Type, 4, false},       {kCFNumberLongType, kCFNumberSInt64Type, 8, false},
      {kCFNumberLongLongType, kCFNumberSInt64Type, 8, false},  {kCFNumberCFIndexType, kCFNumberSInt64Type, 8, false},
      {kCFNumberNSIntegerType, kCFNumberSInt64Type, 8, false}, {kCFNumberFloatType, kCFNumberFloat32Type, 4, true},
      {kCFNumberDoubleType, kCFNumberFloat64Type, 8, true},    {kCFNumberCGFloatType, kCFNumberFloat64Type, 8, true},
      {kCFNumberSInt16Type, kCFNumberSInt16Type, 2, false},    {kCFNumberFloat32Type, kCFNumberFloat32Type, 4, true},
  };
  for (const Row& r : rows) {
    Owned<CFNumberRef> n = Make(r.created, 1);
    EXPECT_EQ(CFNumberGetType(n), r.stored) << r.created;
    EXPECT_EQ(CFNumberGetByteSize(n), r.size) << r.created;
    EXPECT_EQ(CFNumberIsFloatType(n), r.isFloat) << r.created;
  }
  int v = 1;
  // Type 0 names no number type, and a null pointer gives nothing to store.
  EXPECT_EQ(CFNumberCreate(nullptr, static_cast<CFNumberType>(0), &v), nullptr);
  EXPECT_EQ(CFNumberCreate(nullptr, kCFNumberIntType, nullptr), nullptr);
}

// Equality goes by value, not by stored type, and equal numbers must hash alike. The float and the
// double nearest to 0.1 are different values. The last pair would look equal if the integer were
// converted to double, since INT64_MAX rounds up to 2^63, so the comparison has to be exact. Two
// NaN objects count as equal, unlike with ==.
TEST(CFNumber, EqualityAndHashAcrossIntegerAndFloatingTypes) {
  struct Pair {
    Owned<CFNumberRef> a, b;
    bool equal;
  };
  Pair pairs[] = {
      {Make(kCFNumberIntType, 2), Make(kCFNumberDoubleType, 2.0), true},
      {Make(kCFNumberSInt8Type, -1), Make(kCFNumberSInt64Type, -1), true},
      {Make(kCFNumberFloat32Type, 0.5), Make(kCFNumberFloat64Type, 0.5), true},
      {Make(kCFNumberFloatType, 0.1), Make(kCFNumberDoubleType, 0.1), false},
      {Make(kCFNumberIntType, 2), Make(kCFNumberDoubleType, 2.5), false},
      {Make(kCFNumberDoubleType, kNaN), Make(kCFNumberDoubleType, kNaN), true},
      {Make(kCFNumberDoubleType, -0.0), Make(kCFNumberIntType, 0), true},
      {Make(kCFNumberSInt64Type, static_cast<long double>(INT64_MAX)), Make(kCFNumberDoubleType, 9223372036854775808.0),
       false},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(CFEqual(p.a, p.b), p.equal) << Describe(p.a) << " vs " << Describe(p.b);
    EXPECT_EQ(CFEqual(p.b, p.a), p.equal) << Describe(p.b) << " vs " << Describe(p.a);
    // Unequal numbers may share a hash, so only equal pairs are checked.
    if (p.equal) {
      EXPECT_EQ(CFHash(p.a), CFHash(p.b)) << Describe(p.a);
    }
  }
  Owned<CFNumberRef> one = Make(kCFNumberIntType, 1);
  // A boolean is a type of its own, so the number 1 does not equal true.
  EXPECT_FALSE(CFEqual(one, kCFBooleanTrue));
  EXPECT_TRUE(CFEqual(kCFNumberNaN, Make(kCFNumberDoubleType, kNaN)));
}

// Mixed types are ordered by value: INT64_MAX, about 9.22e18, is below 9.3e18. NaN sorts even
// below negative infinity.
TEST(CFNumber, CompareOrdersAcrossTypes) {
  struct Row {
    Owned<CFNumberRef> a, b;
    CFComparisonResult expected;
  };
  Row rows[] = {
      {Make(kCFNumberIntType, 1), Make(kCFNumberDoubleType, 2.5), kCFCompareLessThan},
      {Make(kCFNumberIntType, 3), Make(kCFNumberDoubleType, 2.5), kCFCompareGreaterThan},
      {Make(kCFNumberIntType, 2), Make(kCFNumberDoubleType, 2.0), kCFCompareEqualTo},
      {Make(kCFNumberIntType, -3), Make(kCFNumberDoubleType, -2.5), kCFCompareLessThan},
      {Make(kCFNumberSInt64Type, static_cast<long double>(INT64_MAX)), Make(kCFNumberDoubleType, 9.3e18),
       kCFCompareLessThan},
      {Make(kCFNumberDoubleType, -0.0), Make(kCFNumberSInt8Type, 0), kCFCompareEqualTo},
      {Make(kCFNumberDoubleType, kNaN), Make(kCFNumberDoubleType, -kInf), kCFCompareLessThan},
      {Make(kCFNumberSInt16Type, 7), Make(kCFNumberSInt64Type, 7), kCFCompareEqualTo},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CFNumberCompare(r.a, r.b, nullptr), r.expected) << Describe(r.a) << " vs " << Describe(r.b);
    // The results are -1, 0 and 1, so swapping the operands must flip the sign.
    EXPECT_EQ(CFNumberCompare(r.b, r.a, nullptr), -r.expected) << Describe(r.b) << " vs " << Describe(r.a);
  }
}

// Floating values print with the fewest digits that read back to the same value in their own
// precision. A float 0.1 therefore prints "0.1", where its value widened to double would need many
// more digits. Whole values print without a decimal point.
TEST(CFNumber, DescriptionIsDecimalOrShortestRoundTrip) {
  struct Row {
    Owned<CFNumberRef> n;
    const char* text;
  };
  Row rows[] = {
      {Make(kCFNumberIntType, 42), "42"},
      {Make(kCFNumberSInt64Type, static_cast<long double>(INT64_MIN)), "-9223372036854775808"},
      {Make(kCFNumberDoubleType, 0.1), "0.1"},
      {Make(kCFNumberDoubleType, 1.0 / 3.0), "0.3333333333333333"},
      {Make(kCFNumberDoubleType, 2.0), "2"},
      {Make(kCFNumberFloatType, 0.1), "0.1"},
      {Make(kCFNumberDoubleType, 1e300), "1e+300"},
      {Make(kCFNumberDoubleType, kNaN), "nan"},
      {Make(kCFNumberDoubleType, -kInf), "-infinity"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Describe(r.n), r.text);
}

TEST(CFNumber, ConstantsAreImmortalFloatingValues) {
  double v = 0;
  EXPECT_TRUE(CFNumberGetValue(kCFNumberNaN, kCFNumberFloat64Type, &v));
  EXPECT_TRUE(std::isnan(v));
  EXPECT_TRUE(CFNumberGetValue(kCFNumberPositiveInfinity, kCFNumberDoubleType, &v));
  EXPECT_EQ(v, kInf);
  EXPECT_TRUE(CFNumberGetValue(kCFNumberNegativeInfinity, kCFNumberDoubleType, &v));
  EXPECT_EQ(v, -kInf);
  // The release has no matching retain; on an ordinary object the count would drop, but on a
  // constant it must stay the same.
  CFIndex before = CFGetRetainCount(kCFNumberNaN);
  CFRelease(kCFNumberNaN);
  EXPECT_EQ(CFGetRetainCount(kCFNumberNaN), before);
  EXPECT_TRUE(CFNumberIsFloatType(kCFNumberNaN));
}

// One retain against two releases would lower an ordinary count by one, so an unchanged count
// shows that the constants ignore both calls.
TEST(CFBoolean, TwoImmortalValues) {
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
  EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
  EXPECT_FALSE(CFEqual(kCFBooleanTrue, kCFBooleanFalse));
  EXPECT_EQ(Describe(kCFBooleanTrue), "true");
  EXPECT_EQ(Describe(kCFBooleanFalse), "false");
  CFIndex before = CFGetRetainCount(kCFBooleanTrue);
  CFRetain(kCFBooleanTrue);
  CFRelease(kCFBooleanTrue);
  CFRelease(kCFBooleanTrue);
  EXPECT_EQ(CFGetRetainCount(kCFBooleanTrue), before);
  Owned<CFNumberRef> one = Make(kCFNumberIntType, 1);
  // The cast hides a number behind the boolean type. The call must go by the object's real type
  // and answer false, although the number is 1.
  EXPECT_FALSE(CFBooleanGetValue(reinterpret_cast<CFBooleanRef>(one.get())));
}

}  // namespace
