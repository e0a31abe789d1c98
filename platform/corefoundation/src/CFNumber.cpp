/*
 * Implements immutable boolean and number objects. A number keeps either an exact integer or a
 * double, next to the fixed-size type it was created with. Creation maps the requested type to
 * that storage type and loads the caller's bytes as the matching C type; reading converts the held
 * value to the requested type and reports whether it survived unchanged. Equality, hashing and
 * comparison work on the value and not on the type, so the integer 1 and the double 1.0 are equal
 * and must hash alike.
 */
#include <CoreFoundation/CFNumber.h>

#include "CFNumberPrivate.h"
#include "CFRuntime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

using Int128 = __int128;

struct __CFBoolean : __CFObject {
  // The two instances are static objects, not made with new, so reference counting must not delete
  // them.
  explicit __CFBoolean(bool v) : __CFObject(kCFTypeIDBoolean), value(v) { immortal = true; }
  CFHashCode Hash() const override { return value ? 1 : 0; }
  std::string Describe() const override { return value ? "true" : "false"; }
  const bool value;
};

// Integers are held exactly (a 128-bit field covers every signed and
// unsigned 64-bit value); floating values as a double.
struct __CFNumber : __CFObject {
  __CFNumber(CFNumberType t, Int128 v) : __CFObject(kCFTypeIDNumber), type(t), isFloat(false), i(v) {}
  __CFNumber(CFNumberType t, double v) : __CFObject(kCFTypeIDNumber), type(t), isFloat(true), d(v) {}

  bool Equal(const __CFObject* other) const override;
  CFHashCode Hash() const override;
  std::string Describe() const override;

  const CFNumberType type;  // the storage type: one of the fixed-size types
  // Selects which of the two fields below holds the value; the other stays zero.
  const bool isFloat;
  Int128 i = 0;
  double d = 0.0;
};

namespace {

__CFBoolean gTrue(true);
__CFBoolean gFalse(false);

struct ImmortalNumber : __CFNumber {
  explicit ImmortalNumber(double v) : __CFNumber(kCFNumberFloat64Type, v) { immortal = true; }
};
ImmortalNumber gPositiveInfinity(std::numeric_limits<double>::infinity());
ImmortalNumber gNegativeInfinity(-std::numeric_limits<double>::infinity());
ImmortalNumber gNaN(std::numeric_limits<double>::quiet_NaN());

// The fixed-size type a number of the given type is stored as; 0 when unknown.
CFNumberType StorageType(CFNumberType t) {
  switch (t) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      return kCFNumberSInt8Type;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      return kCFNumberSInt16Type;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      return kCFNumberSInt32Type;
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
      return kCFNumberSInt64Type;
    case kCFNumberLongType:
      return sizeof(long) == 8 ? kCFNumberSInt64Type : kCFNumberSInt32Type;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      return kCFNumberFloat32Type;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
      return kCFNumberFloat64Type;
    default:
      return static_cast<CFNumberType>(0);
  }
}

CFIndex StorageSize(CFNumberType storage) {
  switch (storage) {
    case kCFNumberSInt8Type:
      return 1;
    case kCFNumberSInt16Type:
      return 2;
    case kCFNumberSInt32Type:
    case kCFNumberFloat32Type:
      return 4;
    default:
      return 8;
  }
}

// Copies bytes, so the caller's pointer need not be aligned for T.
template <class T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void Store(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// From an integer: out of range, an integer keeps its low bits and a
// floating-point value is rounded; exact when the value comes back unchanged.
template <class T>
bool To(Int128 v, void* p) {
  // 300 read as an 8-bit integer stores 44 (300 - 256) and returns false. For float, 16777217 is
  // rounded to 16777216, which also differs on the way back.
  T t = static_cast<T>(v);
  Store(p, t);
  return static_cast<Int128>(t) == v;
}

// From floating point: to an integer cut toward zero, clamped to the range,
// NaN giving 0; to floating point rounded (NaN stays NaN).
template <class T>
bool To(double v, void* p) {
  if constexpr (std::is_floating_point_v<T>) {
    T f = static_cast<T>(v);
    Store(p, f);
    return static_cast<double>(f) == v || std::isnan(v);
  } else {
    // The upper limit is tested as -lowest because the largest 64-bit integer has no exact double;
    // converted, it would round up to 2^63. For 8 bits lowest is -128, so 128.0 is clamped to 127,
    // while 127.5 passes and is cut to 127, reported as not exact.
    constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());  // -2^(n-1), exact
    if (std::isnan(v)) {
      Store<T>(p, 0);
      return false;
    }
    if (v >= -lowest) {
      Store(p, std::numeric_limits<T>::max());
      return false;
    }
    if (v < lowest) {
      Store(p, std::numeric_limits<T>::min());
      return false;
    }
    // Within range after the tests above; converting an out-of-range double to an integer would be
    // undefined.
    T t = static_cast<T>(v);
    Store(p, t);
    return static_cast<double>(t) == v;
  }
}

// Calls `f.template operator()<T>()` with T the C type of a storage type.
template <class F>
auto WithStorageType(CFNumberType storage, F&& f) {
  switch (storage) {
    case kCFNumberSInt8Type:
      return f.template operator()<int8_t>();
    case kCFNumberSInt16Type:
      return f.template operator()<int16_t>();
    case kCFNumberSInt32Type:
      return f.template operator()<int32_t>();
    case kCFNumberSInt64Type:
      return f.template operator()<int64_t>();
    case kCFNumberFloat32Type:
      return f.template operator()<float>();
    default:
      return f.template operator()<double>();
  }
}

// The value stored as `storage` at p; false when it is not exact there.
template <class Source>
bool Convert(Source v, CFNumberType storage, void* p) {
  return WithStorageType(storage, [&]<class T>() { return To<T>(v, p); });
}

// A bound well inside the 128-bit range, so doubles below it convert without overflow. Stored
// integers lie between -2^63 and 2^64 - 1, so a double beyond the bound cannot equal one.
constexpr double kTwoTo100 = 1267650600228229401496703205376.0;

// Whether a double holds exactly an integer the 128-bit field can hold.
bool DoubleIsIntegral(double v) { return std::isfinite(v) && std::fabs(v) < kTwoTo100 && std::trunc(v) == v; }

CFHashCode HashInt(Int128 v) {
  auto u = static_cast<unsigned __int128>(v);
  // Folds the high half into the low one. For a negative value the high half is all ones, so the
  // low bits are flipped: -5 gives 4.
  return static_cast<CFHashCode>(u ^ (u >> 64));
}

// Compares without turning the integer into a double, which would lose digits above 2^53. The
// whole parts decide first, then the fraction: 3 against 3.5 gives -1, and -3 against -3.5 gives
// 1. Infinities are settled by the two bounds.
int CompareIntFloat(Int128 a, double b) {  // b is not NaN
  if (b >= kTwoTo100) return -1;
  if (b <= -kTwoTo100) return 1;
  double t = std::trunc(b);
  Int128 ti = static_cast<Int128>(t);
  if (a != ti) return a < ti ? -1 : 1;
  if (b == t) return 0;
  return b > t ? -1 : 1;
}

std::string IntText(Int128 v) {
  char buf[48];
  // printf has no 128-bit format. Values above the signed 64-bit maximum are printed as unsigned,
  // which covers the range that can be stored.
  if (v > std::numeric_limits<int64_t>::max())
    std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
  else
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  return buf;
}

// Shortest text that reads back as the same value.
std::string FloatText(double v, bool single) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "+infinity" : "-infinity";
  char buf[64];
  // 9 digits are enough to restore a float and 17 a double, so the last try succeeds. A number
  // created from the float 0.1 prints "0.1"; with double precision the digits 0.10000000149...
  // would show.
  const int first = single ? 6 : 15, last = single ? 9 : 17;
  for (int prec = first; prec <= last; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (single ? std::strtof(buf, nullptr) == static_cast<float>(v) : std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

}  // namespace

bool __CFNumber::Equal(const __CFObject* other) const {
  // The cast is unchecked: other must already be known to be a number.
  const auto* o = static_cast<const __CFNumber*>(other);
  if (!isFloat && !o->isFloat) return i == o->i;
  // NaN equals NaN here, unlike in C++, so that a NaN is equal to itself as an object.
  if (isFloat && o->isFloat) return d == o->d || (std::isnan(d) && std::isnan(o->d));
  const Int128 iv = isFloat ? o->i : i;
  const double fv = isFloat ? d : o->d;
  // Compares as integers: 9007199254740993 is not equal to the double 9007199254740992.0, though
  // converting it to double would make them the same.
  return DoubleIsIntegral(fv) && static_cast<Int128>(fv) == iv;
}

CFHashCode __CFNumber::Hash() const {
  if (!isFloat) return HashInt(i);
  // Whole doubles hash like the integers they equal; -0.0 becomes 0 here, matching 0.0. If Equal
  // changes, this has to change with it.
  if (DoubleIsIntegral(d)) return HashInt(static_cast<Int128>(d));
  // One value for every NaN, whatever its bits, because Equal treats them as equal.
  if (std::isnan(d)) return 0x7ff8;
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return static_cast<CFHashCode>(bits ^ (bits >> 29));
}

std::string __CFNumber::Describe() const { return isFloat ? FloatText(d, type == kCFNumberFloat32Type) : IntText(i); }

// The type says signed 64-bit, but the 128-bit field keeps the full value. Reading one above 2^63
// - 1 as a signed 64-bit integer gives its low bits and false.
CFNumberRef __CFNumberCreateUInt64(uint64_t value) {
  return reinterpret_cast<CFNumberRef>(static_cast<__CFObject*>(new __CFNumber(kCFNumberSInt64Type, Int128(value))));
}

// Succeeds only for integers too large for a signed 64-bit value: 5 gives false even though it
// would fit, and value is then left untouched.
bool __CFNumberGetUnsigned64(CFNumberRef number, uint64_t* value) {
  auto* n = __CFCast<__CFNumber>(number, kCFTypeIDNumber);
  if (n == nullptr || n->isFloat || n->i <= std::numeric_limits<int64_t>::max()) return false;
  if (value) *value = static_cast<uint64_t>(n->i);
  return true;
}

extern "C" {

const CFBooleanRef kCFBooleanTrue = reinterpret_cast<CFBooleanRef>(static_cast<__CFObject*>(&gTrue));
const CFBooleanRef kCFBooleanFalse = reinterpret_cast<CFBooleanRef>(static_cast<__CFObject*>(&gFalse));
const CFNumberRef kCFNumberPositiveInfinity =
    reinterpret_cast<CFNumberRef>(static_cast<__CFObject*>(&gPositiveInfinity));
const CFNumberRef kCFNumberNegativeInfinity =
    reinterpret_cast<CFNumberRef>(static_cast<__CFObject*>(&gNegativeInfinity));
const CFNumberRef kCFNumberNaN = reinterpret_cast<CFNumberRef>(static_cast<__CFObject*>(&gNaN));

CFTypeID CFBooleanGetTypeID(void) { return kCFTypeIDBoolean; }

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  auto* b = __CFCast<__CFBoolean>(boolean, kCFTypeIDBoolean);
  return b != nullptr && b->value;
}

CFTypeID CFNumberGetTypeID(void) { return kCFTypeIDNumber; }

CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void* valuePtr) {
  const CFNumberType storage = StorageType(theType);
  if (storage == 0 || valuePtr == nullptr) return nullptr;
  __CFNumber* n = WithStorageType(storage, [&]<class T>() {
    // The explicit casts below choose the constructor; a small integer passed as it is would be
    // ambiguous between the 128-bit and the double one.
    const T v = Load<T>(valuePtr);
    if constexpr (std::is_floating_point_v<T>)
      return new __CFNumber(storage, static_cast<double>(v));
    else
      return new __CFNumber(storage, static_cast<Int128>(v));
  });
  return reinterpret_cast<CFNumberRef>(static_cast<__CFObject*>(n));
}

CFNumberType CFNumberGetType(CFNumberRef number) {
  auto* n = __CFCast<__CFNumber>(number, kCFTypeIDNumber);
  return n ? n->type : static_cast<CFNumberType>(0);
}

CFIndex CFNumberGetByteSize(CFNumberRef number) {
  auto* n = __CFCast<__CFNumber>(number, kCFTypeIDNumber);
  return n ? StorageSize(n->type) : 0;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
  auto* n = __CFCast<__CFNumber>(number, kCFTypeIDNumber);
  return n != nullptr && n->isFloat;
}

// False has two meanings: with a bad argument nothing is written, but after an inexact conversion
// the wrapped, clamped or rounded value is in place.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
  auto* n = __CFCast<__CFNumber>(number, kCFTypeIDNumber);
  const CFNumberType storage = StorageType(theType);
  if (n == nullptr || storage == 0 || valuePtr == nullptr) return false;
  return n->isFloat ? Convert(n->d, storage, valuePtr) : Convert(n->i, storage, valuePtr);
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void* context) {
  auto* a = __CFCast<__CFNumber>(number, kCFTypeIDNumber);
  auto* b = __CFCast<__CFNumber>(otherNumber, kCFTypeIDNumber);
  // A null operand sorts before a number, and two nulls are equal.
  if (a == nullptr || b == nullptr) {
    if (a == b) return kCFCompareEqualTo;
    return a == nullptr ? kCFCompareLessThan : kCFCompareGreaterThan;
  }
  int r;
  // NaN sorts below every other value and equal to itself.
  const bool aNaN = a->isFloat && std::isnan(a->d), bNaN = b->isFloat && std::isnan(b->d);
  // Settled before the other cases because CompareIntFloat must not see a NaN and plain
  // comparisons with one are false.
  if (aNaN || bNaN) {
    r = aNaN == bNaN ? 0 : (aNaN ? -1 : 1);
  } else if (!a->isFloat && !b->isFloat) {
    r = a->i == b->i ? 0 : (a->i < b->i ? -1 : 1);
  } else if (a->isFloat && b->isFloat) {
    r = a->d == b->d ? 0 : (a->d < b->d ? -1 : 1);
  } else if (!a->isFloat) {
    r = CompareIntFloat(a->i, b->d);
  } else {
    // The operands are swapped to put the integer first, so the sign is turned round.
    r = -CompareIntFloat(b->i, a->d);
  }
  return r < 0 ? kCFCompareLessThan : (r > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

}  // extern "C"
