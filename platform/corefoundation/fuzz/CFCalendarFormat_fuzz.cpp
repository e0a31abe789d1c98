// Dates read from outside text with a calendar format. Input:
// "<format>\n<text>"; without a line feed the input is the text and the
// format a fixed one with every code.
#include <CoreFoundation/CFCalendarFormat.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string format = "%a %A %d %e %b %B %m %y %Y %j %H:%M:%S.%F %I %p %z %%";
  std::string text = input;
  if (std::size_t newline = input.find('\n'); newline != std::string::npos) {
    format = input.substr(0, newline);
    text = input.substr(newline + 1);
  }
  CFStringRef f = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(format.data()),
                                          static_cast<CFIndex>(format.size()), kCFStringEncodingUTF8, false);
  CFStringRef t = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                          static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
  CFDateRef date = CFDateCreateFromCalendarFormat(nullptr, t, f);
  if (date) CFRelease(date);
  if (f) CFRelease(f);
  if (t) CFRelease(t);
  return 0;
}
