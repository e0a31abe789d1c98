/*
 * Wraps a count of seconds since the start of 2001 GMT in an immutable object that can be
 * compared, hashed and printed. The offset to the 1970 epoch links this scale to the system clock
 * and to the C time functions.
 */
#include <CoreFoundation/CFDate.h>

#include "CFRuntime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

struct __CFDate : __CFObject {
  explicit __CFDate(CFAbsoluteTime t) : __CFObject(kCFTypeIDDate), at(t) {}

  bool Equal(const __CFObject* other) const override { return at == static_cast<const __CFDate*>(other)->at; }
  CFHashCode Hash() const override {
    uint64_t bits;
    double v = at == 0.0 ? 0.0 : at;  // +0 and -0 hash alike
    std::memcpy(&bits, &v, sizeof bits);
    return static_cast<CFHashCode>(bits ^ (bits >> 31));
  }
  // "2001-01-01 00:00:00 +0000", in GMT.
  std::string Describe() const override {
    // Rounding down keeps times before a whole second in the earlier one: -0.5 prints as
    // 2000-12-31 23:59:59. The range check must precede the cast, which is undefined for values
    // time_t cannot hold.
    double whole = std::floor(at + kCFAbsoluteTimeIntervalSince1970);
    if (!std::isfinite(whole) || std::fabs(whole) > 1e15) return "<CFDate invalid>";
    time_t secs = static_cast<time_t>(whole);
    struct tm parts {};
    if (gmtime_r(&secs, &parts) == nullptr) return "<CFDate invalid>";
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return buf;
  }

  const CFAbsoluteTime at;
};

extern "C" {

// From 1970 to 2001 there are 11323 days of 86400 seconds.
const CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) - kCFAbsoluteTimeIntervalSince1970 + now.tv_nsec / 1e9;
}

CFTypeID CFDateGetTypeID(void) { return kCFTypeIDDate; }

CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at) {
  return reinterpret_cast<CFDateRef>(static_cast<__CFObject*>(new __CFDate(at)));
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate) {
  auto* d = __CFCast<__CFDate>(theDate, kCFTypeIDDate);
  return d ? d->at : 0.0;
}

CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void* context) {
  // A null date reads as 0.0, so it compares like the start of 2001.
  const double a = CFDateGetAbsoluteTime(theDate), b = CFDateGetAbsoluteTime(otherDate);
  if (a < b) return kCFCompareLessThan;
  if (a > b) return kCFCompareGreaterThan;
  return kCFCompareEqualTo;
}

}  // extern "C"
