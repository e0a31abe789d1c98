/*
 * Checks date objects by value, order and printed form, and error objects by domain, code, user
 * info and message. Dates are seconds relative to the start of 2001 in GMT, so negative values are
 * earlier. The error test runs a table in which the message is chosen from the user info entries
 * present, then covers errors with no user info or no domain.
 */
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFError.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "CFContainerTestSupport.h"

using cftest::Describe;
using cftest::Owned;
using cftest::Text;

namespace {

TEST(CFDate, ValueComparisonAndDescription) {
  Owned<CFDateRef> epoch(CFDateCreate(nullptr, 0));
  // One day and half a second after the reference date; the description drops the fraction.
  Owned<CFDateRef> later(CFDateCreate(nullptr, 86400.5));
  Owned<CFDateRef> same(CFDateCreate(nullptr, 86400.5));
  EXPECT_EQ(CFDateCompare(epoch, later, nullptr), kCFCompareLessThan);
  EXPECT_EQ(CFDateCompare(later, epoch, nullptr), kCFCompareGreaterThan);
  EXPECT_EQ(CFDateCompare(later, same, nullptr), kCFCompareEqualTo);
  EXPECT_TRUE(CFEqual(later, same));
  EXPECT_EQ(CFHash(later), CFHash(same));
  EXPECT_EQ(CFDateGetAbsoluteTime(later), 86400.5);
  EXPECT_EQ(Describe(epoch), "2001-01-01 00:00:00 +0000");
  EXPECT_EQ(Describe(later), "2001-01-02 00:00:00 +0000");
  // The description rounds down, not toward zero: -0.5 belongs to the last second of 2000, while
  // cutting toward zero would print 2001-01-01.
  Owned<CFDateRef> before(CFDateCreate(nullptr, -0.5));
  EXPECT_EQ(Describe(before), "2000-12-31 23:59:59 +0000");

  // The sum turns seconds since 2001 into seconds since 1970. The tolerance covers the
  // whole-second clock and the delay between both calls.
  const double now = CFAbsoluteTimeGetCurrent() + kCFAbsoluteTimeIntervalSince1970;
  EXPECT_NEAR(now, static_cast<double>(std::time(nullptr)), 5.0);
}

TEST(CFError, DomainCodeUserInfoAndDescription) {
  struct Row {
    const char* description;  // kCFErrorDescriptionKey
    const char* localized;    // kCFErrorLocalizedDescriptionKey
    const char* expected;
  };
  // A localized description replaces the whole message; a plain description is only added inside
  // the parentheses after the code.
  const Row rows[] = {
      {nullptr, nullptr, "The operation couldn't be completed. (NSPOSIXErrorDomain error 2.)"},
      {"no such file", nullptr, "The operation couldn't be completed. (NSPOSIXErrorDomain error 2 - no such file)"},
      {"no such file", "The file is missing.", "The file is missing."},
  };
  for (const Row& r : rows) {
    Owned<CFMutableDictionaryRef> info(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // A null column leaves the key out, so the error sees a missing entry.
    if (r.description) CFDictionarySetValue(info, kCFErrorDescriptionKey, cftest::Str(r.description));
    if (r.localized) CFDictionarySetValue(info, kCFErrorLocalizedDescriptionKey, cftest::Str(r.localized));
    Owned<CFErrorRef> e(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 2, info));
    CFDictionarySetValue(info, CFSTR("late"), kCFBooleanTrue);  // the error keeps its own copy
    EXPECT_TRUE(CFEqual(CFErrorGetDomain(e), CFSTR("NSPOSIXErrorDomain")));
    EXPECT_EQ(CFErrorGetCode(e), 2);
    Owned<CFDictionaryRef> got(CFErrorCopyUserInfo(e));
    EXPECT_FALSE(CFDictionaryContainsKey(got, CFSTR("late")));
    Owned<CFStringRef> text(CFErrorCopyDescription(e));
    EXPECT_EQ(Text(text), r.expected);
    // The object's description may hold more than the message, so this searches for it instead of
    // comparing.
    EXPECT_NE(Describe(e).find(r.expected), std::string::npos);
  }
  Owned<CFErrorRef> bare(CFErrorCreate(nullptr, kCFErrorDomainOSStatus, -50, nullptr));
  // Without user info the copy is an empty dictionary, not null.
  Owned<CFDictionaryRef> empty(CFErrorCopyUserInfo(bare));
  EXPECT_EQ(CFDictionaryGetCount(empty), 0);
  EXPECT_EQ(CFErrorCreate(nullptr, nullptr, 1, nullptr), nullptr);
}

}  // namespace
