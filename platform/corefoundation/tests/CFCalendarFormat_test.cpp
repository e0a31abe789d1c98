// Dates read with percent-code calendar formats.
#include <CoreFoundation/CFCalendarFormat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "CFContainerTestSupport.h"

using cftest::Owned;

namespace {

// Returns a created reference the caller must release, so the loop below hands both results
// straight to an Owned.
CFStringRef Text(const char* s) { return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8); }

// Seconds since 2001-01-01 00:00:00 GMT of a GMT date.
double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  // Zeroed first so that the fields not set below have a fixed value. tm counts years from 1900
  // and months from 0.
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // timegm reads the fields as GMT whatever TZ holds, so expected values stay put when the test
  // changes the zone. The subtraction moves the origin from 1970 to 2001, so At(2001, 1, 1) is 0.
  return static_cast<double>(timegm(&t)) - kCFAbsoluteTimeIntervalSince1970;
}

TEST(CFCalendarFormat, ReadsTheCodesAndRefusesWhatDoesNotFit) {
  // Local time is GMT here, so every row has one expected instant.
  const char* oldTZ = std::getenv("TZ");
  // Copied before setenv, which may invalidate the text getenv returned. Later oldTZ is only
  // compared with null.
  std::string saved = oldTZ ? oldTZ : "";
  setenv("TZ", "GMT", 1);
  // Makes the C library take up the new TZ value.
  tzset();
  struct Row {
    const char* text;
    const char* format;
    bool valid;
    double at;
  };
  // Fields a format leaves out come from 2001-01-01 00:00:00, so "12:30 AM" alone is half past
  // midnight on that day. Two-digit years take the near century: 09 is 2009, 70 is 1970. A %z
  // offset is subtracted: 13:45 at +0200 is 11:45 GMT.
  const Row rows[] = {
      {"2009-06-15 13:45:30", "%Y-%m-%d %H:%M:%S", true, At(2009, 6, 15, 13, 45, 30)},
      {"  2009-6-5   7:05:00  ", " %Y-%m-%d %H:%M:%S", true, At(2009, 6, 5, 7, 5, 0)},
      {"20090615T13:45:30.25", "%Y%m%dT%H:%M:%S.%F", true, At(2009, 6, 15, 13, 45, 30) + 0.25},
      {"15 jun 09", "%d %b %y", true, At(2009, 6, 15)},
      {"15 Jun 70", "%d %b %y", true, At(1970, 6, 15)},
      {"Monday, June 15 2009", "%A, %B %e %Y", true, At(2009, 6, 15)},
      {"12:30 AM", "%I:%M %p", true, At(2001, 1, 1, 0, 30)},
      {"12:30 pm", "%I:%M %p", true, At(2001, 1, 1, 12, 30)},
      {"2008/366", "%Y/%j", true, At(2008, 12, 31)},
      {"2009-06-15 13:45 +0200", "%Y-%m-%d %H:%M %z", true, At(2009, 6, 15, 11, 45)},
      {"100%", "%Y%%", true, At(100, 1, 1)},
      {"", "", true, At(2001, 1, 1)},
      // Refusals.
      {"2009-02-29", "%Y-%m-%d", false, 0},  // no such day
      {"2008-02-30", "%Y-%m-%d", false, 0},
      {"2009/366", "%Y/%j", false, 0},
      {"2009-13-01", "%Y-%m-%d", false, 0},
      {"2009-06-15 24:00", "%Y-%m-%d %H:%M", false, 0},
      {"2009-06-15x", "%Y-%m-%d", false, 0},  // text left over
      {"2009-06", "%Y-%m-%d", false, 0},      // text ends early
      {"2009", "%Y %Z", false, 0},            // a code this reader does not know
      {"2009", "%Y%", false, 0},              // a lone percent sign
      {"Mon", "%b", false, 0},
      {"13:00 xm", "%I:%M %p", false, 0},
      {"+2400", "%z", false, 0},
  };
  for (const Row& row : rows) {
    Owned<CFStringRef> text(Text(row.text));
    Owned<CFStringRef> format(Text(row.format));
    Owned<CFDateRef> date(CFDateCreateFromCalendarFormat(nullptr, text, format));
    // Compared with row.valid before the date is used, since a refused row has no date to read.
    ASSERT_EQ(date != nullptr, row.valid) << row.text << " / " << row.format;
    if (date) {
      EXPECT_DOUBLE_EQ(CFDateGetAbsoluteTime(date), row.at) << row.text << " / " << row.format;
    }
  }
  EXPECT_EQ(CFDateCreateFromCalendarFormat(nullptr, nullptr, CFSTR("%Y")), nullptr);
  EXPECT_EQ(CFDateCreateFromCalendarFormat(nullptr, CFSTR("2009"), nullptr), nullptr);

  // Without %z the fields are local time.
  setenv("TZ", "UTC-2", 1);  // two hours east of GMT
  tzset();
  Owned<CFDateRef> local(CFDateCreateFromCalendarFormat(nullptr, CFSTR("2009-06-15 13:45"), CFSTR("%Y-%m-%d %H:%M")));
  ASSERT_NE(local.get(), nullptr);
  // 13:45 local minus the two hours is 11:45 GMT.
  EXPECT_DOUBLE_EQ(CFDateGetAbsoluteTime(local), At(2009, 6, 15, 11, 45));
  // A TZ that was unset is removed again, as an empty value is not the same as none.
  if (oldTZ)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
