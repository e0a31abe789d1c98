// Reading a date from text with a percent-code calendar format.
#include <CoreFoundation/CFCalendarFormat.h>

#include <cctype>
#include <ctime>
#include <optional>
#include <string>
#include <strings.h>

namespace {

constexpr std::size_t kMaxTextBytes = 4096;  // far beyond any date

// Checks the worst-case size before allocating, then the actual length after conversion. The
// buffer is cut back to the text that was written.
bool ToUTF8(CFStringRef s, std::string& out) {
  if (!s || CFGetTypeID(s) != CFStringGetTypeID()) return false;
  CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
  if (size <= 0 || static_cast<std::size_t>(size) > kMaxTextBytes * 4 + 1) return false;
  out.assign(static_cast<std::size_t>(size), '\0');
  if (!CFStringGetCString(s, out.data(), size, kCFStringEncodingUTF8)) return false;
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out.size() <= kMaxTextBytes;
}

const char* const kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                               "july",    "august",   "september", "october", "november", "december"};
const char* const kWeekdays[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// The defaults stand for whatever the format does not name, so "%H:%M" alone gives a time on 1
// January 2001. A negative hour12 or pm and an empty offset mean "not given".
struct Fields {
  int year = 2001, month = 1, day = 1, dayOfYear = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int hour12 = -1;             // %I
  int pm = -1;                 // %p: 0 AM, 1 PM
  std::optional<long> offset;  // %z, seconds east of GMT
};

// Walks the text once, each successful read moving the position on. It holds only a reference, so
// the string must outlive it. Char and Name leave the position alone on failure; Number may have
// consumed digits that were out of range.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}
  bool AtEnd() const { return at_ >= text_.size(); }
  void SkipSpace() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(text_[at_])))
      ++at_;
  }
  bool Char(char c) {
    if (AtEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // 1 to `maxDigits` decimal digits in [low, high].
  bool Number(int maxDigits, int low, int high, int& value) {
    int digits = 0;
    value = 0;
    // The digit limit separates numbers written without a gap: "20240315" read with %Y%m%d gives
    // 2024, 3 and 15.
    while (digits < maxDigits && !AtEnd() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      value = value * 10 + (text_[at_++] - '0');
      ++digits;
    }
    return digits > 0 && value >= low && value <= high;
  }
  // One of `names` in full, or its first three letters; the index.
  bool Name(const char* const* names, int count, bool abbreviated, int& index) {
    for (int i = 0; i < count; ++i) {
      std::size_t length = abbreviated ? 3 : std::char_traits<char>::length(names[i]);
      if (text_.size() - at_ >= length && strncasecmp(text_.c_str() + at_, names[i], length) == 0) {
        at_ += length;
        index = i;
        return true;
      }
    }
    return false;
  }

 private:
  const std::string& text_;
  std::size_t at_ = 0;
};

// Reads what one code stands for and stores it in the fields. False ends the whole conversion, so
// values stored before a failure do not matter.
bool ReadCode(char code, Reader& in, Fields& f) {
  int value = 0;
  switch (code) {
    case '%':
      return in.Char('%');
    case 'Y':
      return in.Number(4, 0, 9999, f.year);
    case 'y':
      if (!in.Number(2, 0, 99, value)) return false;
      // Two digits cover 1969 to 2068: 68 gives 2068 and 69 gives 1969.
      f.year = value < 69 ? 2000 + value : 1900 + value;
      return true;
    case 'm':
      return in.Number(2, 1, 12, f.month);
    case 'b':
    case 'B':
      if (!in.Name(kMonths, 12, code == 'b', value)) return false;
      f.month = value + 1;
      return true;
    case 'e':
      // Accepts a day padded with a space, such as " 5".
      in.SkipSpace();
      [[fallthrough]];
    case 'd':
      return in.Number(2, 1, 31, f.day);
    case 'j':
      return in.Number(3, 1, 366, f.dayOfYear);
    case 'H':
      return in.Number(2, 0, 23, f.hour);
    case 'I':
      return in.Number(2, 1, 12, f.hour12);
    case 'p': {
      static const char* const kHalves[] = {"am", "pm"};
      return in.Name(kHalves, 2, false, f.pm);
    }
    case 'M':
      return in.Number(2, 0, 59, f.minute);
    case 'S':
      return in.Number(2, 0, 61, f.second);
    case 'F': {
      // Digits stand for tenths, hundredths, thousandths.
      int digits = 0;
      f.millisecond = 0;  // a later %F replaces an earlier one
      // One digit is read per round, and the missing places are filled with zeros below: "5"
      // becomes 500 and "25" becomes 250. A fourth digit is left for the rest of the format.
      while (digits < 3 && in.Number(1, 0, 9, value)) {
        f.millisecond = f.millisecond * 10 + value;
        ++digits;
      }
      if (digits == 0) return false;
      for (int i = digits; i < 3; ++i)
        f.millisecond *= 10;
      return true;
    }
    case 'a':
    case 'A':
      // The name must be a weekday, but it is not stored or compared with the date.
      return in.Name(kWeekdays, 7, code == 'a', value);
    case 'z': {
      // The sign is required: "+0530" gives 19800 seconds and "-0330" gives -12600.
      int sign = in.Char('+') ? 1 : in.Char('-') ? -1 : 0;
      int hours = 0, minutes = 0;
      if (sign == 0 || !in.Number(2, 0, 23, hours) || !in.Number(2, 0, 59, minutes)) return false;
      f.offset = sign * (hours * 3600L + minutes * 60L);
      return true;
    }
    default:
      return false;  // a code this reader does not know
  }
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, which the ranges in ReadCode ensure.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

CFDateRef CFDateCreateFromCalendarFormat(CFAllocatorRef allocator, CFStringRef string, CFStringRef calendarFormat) {
  std::string text, format;
  if (!ToUTF8(string, text) || !ToUTF8(calendarFormat, format)) return nullptr;
  Reader in(text);
  Fields f;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '%') {
      // A lone percent sign at the end of the format is refused.
      if (++i >= format.size() || !ReadCode(format[i], in, f)) return nullptr;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      // White space in the format matches any amount in the text, including none.
      in.SkipSpace();
    } else if (!in.Char(c)) {
      return nullptr;
    }
  }
  in.SkipSpace();
  if (!in.AtEnd()) return nullptr;

  if (f.hour12 >= 0 || f.pm >= 0) {
    const int hour12 = f.hour12 >= 0 ? f.hour12 : 12;
    f.hour = hour12 % 12 + (f.pm == 1 ? 12 : 0);
  }
  // %j replaces month and day. Day 60 leaves 29 after January: 29 February in 2024, but 1 March in
  // 2023.
  if (f.dayOfYear > 0) {
    if (f.dayOfYear > (IsLeap(f.year) ? 366 : 365)) return nullptr;
    int day = f.dayOfYear;
    f.month = 1;
    while (day > DaysIn(f.year, f.month))
      day -= DaysIn(f.year, f.month++);
    f.day = day;
  }
  // Checked only now because the year may follow the day in the text. Otherwise the C library
  // would roll 30 February over into March.
  if (f.day > DaysIn(f.year, f.month)) return nullptr;

  struct tm fields = {};
  fields.tm_year = f.year - 1900;
  fields.tm_mon = f.month - 1;
  fields.tm_mday = f.day;
  fields.tm_hour = f.hour;
  fields.tm_min = f.minute;
  fields.tm_sec = f.second;
  time_t seconds;
  if (f.offset) {
    // The fields are read as GMT and the offset taken off: 12:00 at +0200 is 10:00 GMT.
    seconds = timegm(&fields) - *f.offset;
  } else {
    // Without %z the time is local, and -1 leaves it to mktime to work out whether summer time
    // applies.
    fields.tm_isdst = -1;
    seconds = mktime(&fields);
  }
  const double at = static_cast<double>(seconds) - kCFAbsoluteTimeIntervalSince1970 + f.millisecond / 1000.0;
  return CFDateCreate(allocator, at);
}
